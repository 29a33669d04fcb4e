// Collects the failures of a scope check: one dimension and one message per
// failed check, the messages joined with "; " in check order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/subagent_attenuation/scope_violation.hpp"

namespace hm::subagent {

class ViolationBuilder {
public:
    void add(ScopeDimension dimension, std::string_view message) {
        if (!dimensions_.empty()) reason_.append("; ");
        reason_.append(message);
        dimensions_.push_back(dimension);
    }

    [[nodiscard]] bool empty() const noexcept { return dimensions_.empty(); }

    // Nothing when no check failed; no reason code either way.
    [[nodiscard]] std::optional<ScopeViolation> build() && {
        if (dimensions_.empty()) return std::nullopt;
        return ScopeViolation(std::move(dimensions_), std::move(reason_));
    }

private:
    std::vector<ScopeDimension> dimensions_;
    std::string reason_;
};

}  // namespace hm::subagent
