// Members of the records nested inside lineage payloads, and the lineage
// forms of the sub-agent scopes. Each writes the members only; the caller
// opens and closes the object.
#pragma once

#include "core/subagent_attenuation/granted_scope.hpp"
#include "core/subagent_attenuation/requested_scope.hpp"
#include "core/lineage/compact_writer.hpp"
#include "core/lineage/payload_parts.hpp"

namespace hm::lineage {

void write_members(CompactWriter& w, const PrincipalRef& ref);
void write_members(CompactWriter& w, const ResourceRef& ref);
void write_members(CompactWriter& w, const ToolCallAction& action);
void write_members(CompactWriter& w, const CredentialRef& credential);
void write_members(CompactWriter& w, const ContributingFeature& feature);
void write_members(CompactWriter& w, const EnforcementSource& source);
void write_members(CompactWriter& w, const LabelsSeen& labels);
void write_members(CompactWriter& w, const Correlation& correlation);
void write_members(CompactWriter& w, const EnforcementTarget& target);
void write_members(CompactWriter& w, const NormalizedFinding& finding);
void write_members(CompactWriter& w, const SourceSignature& signature);
void write_members(CompactWriter& w, const Evidence& evidence);
void write_members(CompactWriter& w, const IngestMetadata& ingest);
void write_members(CompactWriter& w, const IngestWindow& window);
void write_members(CompactWriter& w, const DroppedByReason& dropped);
void write_members(CompactWriter& w, const subagent::RequestedScope& scope);

// `key` holding `record` as an object.
template <class Record>
void write_object(CompactWriter& w, std::string_view key, const Record& record) {
    w.begin_object(key);
    write_members(w, record);
    w.end_object();
}

template <class Record>
void write_optional_object(CompactWriter& w, std::string_view key, const std::optional<Record>& record) {
    if (record) write_object(w, key, *record);
}

// The granted scope in the same form the attenuate_scope answer gives it.
void write_granted_scope(CompactWriter& w, std::string_view key, const subagent::GrantedScope& scope);

}  // namespace hm::lineage
