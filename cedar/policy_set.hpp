// A set of static policies with distinct ids.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cedar/error.hpp"
#include "cedar/policy.hpp"
#include "cedar/scope_index.hpp"

namespace cedar {

class PolicySet {
public:
    PolicySet() = default;

    // Parses a text of policies named policy0, policy1, ...
    [[nodiscard]] static std::expected<PolicySet, ParseError> parse(std::string_view text);

    // Refuses an id already present: "duplicate template or policy id `{id}`".
    [[nodiscard]] std::expected<void, std::string> add(Policy policy);

    // Null when absent.
    [[nodiscard]] const Policy* find(std::string_view id) const noexcept;
    [[nodiscard]] const std::vector<Policy>& policies() const noexcept { return policies_; }
    [[nodiscard]] std::size_t size() const noexcept { return policies_.size(); }
    [[nodiscard]] bool empty() const noexcept { return policies_.empty(); }
    // Positions in policies() by scope, for visiting only those a request can match.
    [[nodiscard]] const ScopeIndex& scope_index() const noexcept { return scope_index_; }

private:
    std::vector<Policy> policies_;
    std::unordered_map<std::string, std::size_t> index_;
    ScopeIndex scope_index_;
};

}  // namespace cedar
