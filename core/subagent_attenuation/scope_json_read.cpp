/*
 * Parses scope records through json::from_text, which follows the Record field lists declared in
 * the header.
 */
#include "core/subagent_attenuation/scope_json_read.hpp"

namespace hm::subagent {

std::expected<GrantedScope, json::Error> read_granted_scope(std::string_view text) {
    return json::from_text<GrantedScope>(text);
}

std::expected<RequestedScope, json::Error> read_requested_scope(std::string_view text) {
    return json::from_text<RequestedScope>(text);
}

}  // namespace hm::subagent
