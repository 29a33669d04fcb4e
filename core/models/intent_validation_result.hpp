// The outcome of validating a request's declared intent.
#pragma once

#include <string>
#include <vector>

#include "core/json/value.hpp"

namespace hm {

struct IntentValidationResult {
    bool valid = false;
    bool action_aligned = false;
    bool resource_aligned = false;
    bool capability_matched = false;
    bool expired = false;
    bool requires_approval = false;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;

    // All eight members, always, in declaration order.
    [[nodiscard]] json::Value to_json() const;

    friend bool operator==(const IntentValidationResult&, const IntentValidationResult&) = default;
};

}  // namespace hm
