// Narrowing a run's scope, and carrying the narrowing down to every run
// spawned below it, so no descendant keeps authority its ancestor lost.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "core/json/uuid.hpp"
#include "core/subagent_attenuation/granted_scope.hpp"
#include "core/subagent_attenuation/run_handle_registry.hpp"

namespace hm::subagent {

// Whether `candidate` grants nothing beyond `bound`: every tool, resource
// matcher and intent of the candidate appears in the bound's list (exact
// text; "*" is not special, so an empty list in the bound admits only an
// empty list), and its max_depth and time budget are no larger. Deadline,
// depth and parent handle id are not compared.
[[nodiscard]] bool scope_within(const GrantedScope& candidate, const GrantedScope& bound);

// `current` cut down to `bound`: the tools, resource matchers and intents of
// `current` that `bound` lists too (in current's order), the smaller
// max_depth and time budget; deadline, depth and parent handle id stay as in
// `current`. Always within both.
[[nodiscard]] GrantedScope narrowed_within(const GrantedScope& current, const GrantedScope& bound);

// Sets the handle's scope (when live) and its entry among the narrowed scopes
// (live or not). Never widens a live handle: when another narrowing got there
// first and `scope` is no longer within what the handle holds, the handle
// gets narrowed_within(what it holds, scope) instead, and that is recorded.
void narrow_handle_scope(RunHandleRegistry& registry, const Uuid& run_handle_id, const GrantedScope& scope);

// Narrows every descendant of the handle to within its new scope, parents
// before their children (pre-order): each child is cut down to its parent's
// new scope, then its own children to that. A dead child is not narrowed,
// but the live runs below it are, to the scope above it. `visited` is
// seeded by the caller with the start handle and marks every handle the
// pass reached, so a cycle in the tree is walked once. The walk keeps its
// own stack: a deep run tree does not deepen the call stack.
// Returns how many handles' scopes actually changed.
std::uint64_t renarrow_descendants(RunHandleRegistry& registry, const Uuid& run_handle_id, const GrantedScope& scope,
                                   std::unordered_set<Uuid>& visited);

}  // namespace hm::subagent
