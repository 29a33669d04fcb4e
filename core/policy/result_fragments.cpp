/*
 * Builds the JSON pieces of one loaded policy's result and packs them into a single heap block.
 * The block starts with a header of part lengths, then holds the part texts in enum order;
 * FragmentsView::part finds a part by summing the lengths before it.
 */
#include "core/policy/result_fragments.hpp"

#include <algorithm>
#include <string>

#include "core/json/write.hpp"

namespace hm::policy {

ResultFragments::ResultFragments(const Policy& record, const PolicyAnalysis& analysis) {
    std::array<std::string, FragmentsView::kParts> parts;
    parts[FragmentsView::Id] = record.id;
    json::write_string(record.id, parts[FragmentsView::QuotedId]);
    std::string& head = parts[FragmentsView::Head];
    head.append("{\"policy_id\":").append(parts[FragmentsView::QuotedId]).append(",\"policy_name\":");
    json::write_string(record.name, head);
    head.append(",\"applicable\":");
    // Effect and Obligations stay empty strings when the analysis has none, so their recorded
    // length is 0.
    if (analysis.enforcement_effect) {
        parts[FragmentsView::Effect].append(",\"enforcement_effect\":");
        json::write_string(effect_name(*analysis.enforcement_effect), parts[FragmentsView::Effect]);
    }
    if (analysis.obligations) {
        parts[FragmentsView::Obligations].append(",\"obligations\":");
        json::write(analysis.obligations->to_json(), parts[FragmentsView::Obligations]);
    }

    // Size starts at the header's byte count; parts of 3, 5, 40, 0 and 0 bytes under five 4-byte
    // lengths give 20 + 48 = 68 bytes.
    FragmentsView::Lengths lengths{};
    std::size_t size = sizeof lengths;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        lengths[i] = static_cast<std::uint32_t>(parts[i].size());
        size += parts[i].size();
    }
    block_ = std::make_unique_for_overwrite<char[]>(size);
    std::memcpy(block_.get(), lengths.data(), sizeof lengths);
    char* out = block_.get() + sizeof lengths;
    for (const std::string& part : parts) out = std::copy(part.begin(), part.end(), out);
}

}  // namespace hm::policy
