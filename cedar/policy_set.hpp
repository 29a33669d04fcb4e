// A set of static policies with distinct ids.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "base/shared_stack.hpp"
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
    // This set with every policy of `added` added in order; refuses, as add()
    // would, the first whose id is present or comes earlier in `added`. Costs
    // one copy of the set's flat memory and O(k log n) comparisons for k
    // policies added to n, so a set grown in batches stays linear in its size.
    [[nodiscard]] std::expected<PolicySet, std::string> with(std::vector<Policy> added) const;
    // This set without the policies `drop` names; the rest keep their order.
    // Costs O(n).
    [[nodiscard]] PolicySet without(const std::function<bool(const Policy&)>& drop) const;

    // Null when absent.
    [[nodiscard]] const Policy* find(std::string_view id) const noexcept;
    // In the order added; each stays valid while a copy of this set lives.
    [[nodiscard]] std::span<const Policy* const> policies() const noexcept { return policies_; }
    [[nodiscard]] std::size_t size() const noexcept { return policies_.size(); }
    [[nodiscard]] bool empty() const noexcept { return policies_.empty(); }
    // Positions in policies() of every policy whose scope can match `request`,
    // in disjoint lists (see ScopeIndex::candidates).
    [[nodiscard]] std::array<std::span<const ScopeIndex::Position>, 4> candidates(const Request& request) const {
        return scope_index_.candidates(policies_, request);
    }

private:
    [[nodiscard]] std::vector<ScopeIndex::Position>::const_iterator id_lower_bound(std::string_view id) const;
    [[nodiscard]] const std::string& id_at(ScopeIndex::Position p) const noexcept { return policies_[p]->id().str(); }

    // The policies are owned by a stack shared between copies and seen
    // through plain pointers, so copying a set of n policies (as publishing a
    // policy snapshot does) is a copy of flat memory with no allocation per policy.
    base::SharedStack<Policy> owned_;
    std::vector<const Policy*> policies_;
    // Positions in policies_ ordered by id. Flat, like the scope index, so a
    // copy allocates nothing per policy.
    std::vector<ScopeIndex::Position> by_id_;
    ScopeIndex scope_index_;
};

}  // namespace cedar
