// JSON forms of the scope records as the attenuate_scope answer writes them.
#pragma once

#include <string>

#include "core/json/value.hpp"
#include "core/subagent_attenuation/granted_scope.hpp"
#include "core/subagent_attenuation/strict_subset.hpp"

namespace hm::subagent {

// Members in declaration order; `deadline` (RFC 3339 with "Z") and
// `parent_run_handle_id` are left out when absent.
[[nodiscard]] json::Value granted_scope_to_json(const GrantedScope& scope);

// Compact {"decision":"Allow","granted_scope":{...}} or
// {"decision":"Deny","reason":"...","violations":["AllowedTools",...]}.
// The reason code is not part of the answer.
[[nodiscard]] json::Value attenuate_answer_to_json(const SubsetOutcome& outcome);
[[nodiscard]] std::string write_attenuate_answer(const SubsetOutcome& outcome);

}  // namespace hm::subagent
