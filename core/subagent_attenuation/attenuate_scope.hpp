// The attenuate_scope operation: two scope texts in, the answer JSON out.
// Needs no engine state; the caller supplies the clock reading.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/json/datetime.hpp"
#include "core/json/error.hpp"
#include "core/subagent_attenuation/granted_scope.hpp"
#include "core/subagent_attenuation/requested_scope.hpp"
#include "core/subagent_attenuation/strict_subset.hpp"

namespace hm::subagent {

// The handle id a parent without parent_run_handle_id stands under.
inline constexpr std::string_view kRootRunHandleId = "cv-root";
// Parent and child are treated as one tenant.
inline constexpr std::string_view kSpawnTenant = "corvend";

// Which of the two texts could not be read, and the reader's error.
struct ScopeTextError {
    enum class Input : std::uint8_t { Parent, Requested };
    Input input;
    json::Error error;

    // "invalid parent scope JSON: {reader message}" or
    // "invalid requested scope JSON: {reader message}".
    [[nodiscard]] std::string message() const;

    friend bool operator==(const ScopeTextError&, const ScopeTextError&) = default;
};

// Runs the strict-subset check the way a spawn from Python does: a parent
// without a deadline gets now plus its budget, the parent handle id is the
// parent's parent_run_handle_id or kRootRunHandleId, both tenants are
// kSpawnTenant, and there is no time-budget ceiling.
[[nodiscard]] SubsetOutcome attenuate_scope(GrantedScope parent, const RequestedScope& requested, Instant now);

// Reads both texts (the parent first; the request is not looked at when the
// parent fails), runs attenuate_scope and writes the compact answer:
// {"decision":"Allow","granted_scope":{...}} or
// {"decision":"Deny","reason":"...","violations":[...]}.
// A refused scope is an answer, not an error.
[[nodiscard]] std::expected<std::string, ScopeTextError> attenuate_scope_json(std::string_view parent_scope_json,
                                                                              std::string_view requested_scope_json,
                                                                              Instant now);

}  // namespace hm::subagent
