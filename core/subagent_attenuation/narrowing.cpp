/*
 * Compares and cuts scopes by exact text over their three lists and by the smaller max_depth and
 * time budget, then applies the cut to one handle and, walking the run tree, to its descendants.
 * List tests go through hash sets of string_views that point into the vectors, so a set lives no
 * longer than the call that built it. narrow_handle_scope writes through the registry's rewrite
 * callback, so a handle already narrowed further is not widened. renarrow_descendants cuts each
 * child to its parent's new scope.
 */
#include "core/subagent_attenuation/narrowing.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/models/text_hash.hpp"

namespace hm::subagent {
namespace {

// These overloads let one template handle both string lists and matcher lists, comparing matchers
// by their text.
std::string_view text_of(const std::string& text) { return text; }
std::string_view text_of(const ResourceMatcher& matcher) { return matcher.matcher; }

template <typename Entry>
std::unordered_set<std::string_view, TextHash> texts_of(const std::vector<Entry>& entries) {
    std::unordered_set<std::string_view, TextHash> texts;
    for (const Entry& entry : entries) texts.insert(text_of(entry));
    return texts;
}

template <typename Entry>
bool all_listed(const std::vector<Entry>& candidate, const std::vector<Entry>& bound) {
    // An empty candidate fits any bound, even an empty one, without building the set.
    if (candidate.empty()) return true;
    const auto allowed = texts_of(bound);
    return std::ranges::all_of(candidate, [&](const Entry& entry) { return allowed.contains(text_of(entry)); });
}

template <typename Entry>
std::vector<Entry> keep_listed(const std::vector<Entry>& current, const std::vector<Entry>& bound) {
    const auto allowed = texts_of(bound);
    std::vector<Entry> kept;
    for (const Entry& entry : current)
        if (allowed.contains(text_of(entry))) kept.push_back(entry);
    return kept;
}

// Children the pass has not reached yet, listed when the pass arrives at
// their parent (a child registered later is left to a later pass).
std::vector<Uuid> unvisited_children(const RunHandleRegistry& registry, const Uuid& parent,
                                     const std::unordered_set<Uuid>& visited) {
    std::vector<Uuid> children = registry.children_of(parent);
    std::erase_if(children, [&](const Uuid& child) { return visited.contains(child); });
    return children;
}

}  // namespace

bool scope_within(const GrantedScope& candidate, const GrantedScope& bound) {
    return all_listed(candidate.allowed_tools, bound.allowed_tools) &&
           all_listed(candidate.allowed_resources, bound.allowed_resources) &&
           all_listed(candidate.allowed_intents, bound.allowed_intents) && candidate.max_depth <= bound.max_depth &&
           candidate.time_budget_seconds <= bound.time_budget_seconds;
}

GrantedScope narrowed_within(const GrantedScope& current, const GrantedScope& bound) {
    GrantedScope narrowed = current;
    narrowed.allowed_tools = keep_listed(current.allowed_tools, bound.allowed_tools);
    narrowed.allowed_resources = keep_listed(current.allowed_resources, bound.allowed_resources);
    narrowed.allowed_intents = keep_listed(current.allowed_intents, bound.allowed_intents);
    // Example: held tools [a, b, c], depth 3, budget 600 cut to bound tools [b, c, d], depth 1,
    // budget 900 gives [b, c], 1, 600.
    narrowed.max_depth = std::min(current.max_depth, bound.max_depth);
    narrowed.time_budget_seconds = std::min(current.time_budget_seconds, bound.time_budget_seconds);
    return narrowed;
}

void narrow_handle_scope(RunHandleRegistry& registry, const Uuid& run_handle_id, const GrantedScope& scope) {
    const std::optional<GrantedScope> written =
        registry.rewrite_live_scope(run_handle_id, [&](const GrantedScope& held) {
            // A scope within what is held is taken whole, deadline and depth included; otherwise
            // held is cut to it and keeps its own deadline, depth and parent id.
            return scope_within(scope, held) ? scope : narrowed_within(held, scope);
        });
    // With no live handle the rewrite yields nothing, and the requested scope is recorded as
    // given.
    registry.record_narrowed_scope(run_handle_id, written.value_or(scope));
}

std::uint64_t renarrow_descendants(RunHandleRegistry& registry, const Uuid& run_handle_id, const GrantedScope& scope,
                                   std::unordered_set<Uuid>& visited) {
    // One frame per handle on the path from the start to the handle being
    // worked on: the scope its children are cut down to, and those children.
    struct Frame {
        GrantedScope bound;
        std::vector<Uuid> children;
        std::size_t next = 0;
    };
    std::vector<Frame> path;
    path.push_back(Frame{scope, unvisited_children(registry, run_handle_id, visited)});

    std::uint64_t changed = 0;
    while (!path.empty()) {
        Frame& top = path.back();
        // A frame whose children are all handled is dropped, returning to its parent's frame.
        if (top.next == top.children.size()) {
            path.pop_back();
            continue;
        }
        const Uuid child = top.children[top.next++];
        // A failed insert means the handle was reached before, through a cycle or a repeated
        // child, so it gets no second frame.
        if (!visited.insert(child).second) continue;

        const std::optional<GrantedScope> held = registry.live_scope(child);
        // A dead child passes its parent's bound on unchanged, so the live runs below it are cut
        // to the scope above it.
        GrantedScope child_bound = held ? narrowed_within(*held, top.bound) : top.bound;
        // Counted only when the scope really changed; a dead child is never counted.
        if (held && child_bound != *held) {
            narrow_handle_scope(registry, child, child_bound);
            ++changed;
        }
        // Pushing the child's frame right after narrowing it makes its children next, giving
        // pre-order; top is not used after this push, which may move the frames.
        path.push_back(Frame{std::move(child_bound), unvisited_children(registry, child, visited)});
    }
    return changed;
}

}  // namespace hm::subagent
