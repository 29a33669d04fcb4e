// The outcome of validating a request's declared intent.
#pragma once

#include <string>
#include <vector>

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

    // Appends the compact JSON object: all eight members, always, in
    // declaration order.
    void write_json(std::string& out) const;

    friend bool operator==(const IntentValidationResult&, const IntentValidationResult&) = default;
};

}  // namespace hm
