// The delegation chain as the server derives it from stored sessions, and
// the goal facts it yields for the context.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/json/value.hpp"
#include "core/models/authorization.hpp"
#include "core/models/goal.hpp"
#include "core/models/locked.hpp"
#include "core/models/session.hpp"
#include "core/models/text_hash.hpp"
#include "core/storage/goal_store.hpp"
#include "core/storage/session_store.hpp"

namespace hm::authz {

// Goal records once fetched, by goal id. Never emptied: later changes to a
// stored goal are not seen once it is cached.
using GoalCache = Locked<std::unordered_map<std::string, Goal, TextHash, std::equal_to<>>>;

// The longest chain followed; deeper ancestry is cut off.
inline constexpr std::size_t kMaxSessionChain = 16;

// The session `session_id` and its ancestors through their context's
// "parent_session_id", nearest first, the root last. Stops at a missing
// session, a store error, a session already in the chain (a cycle) or at
// kMaxSessionChain sessions.
[[nodiscard]] std::vector<Session> session_ancestry(const storage::SessionStore& sessions,
                                                    std::string_view session_id);

struct GoalSources {
    const storage::SessionStore& sessions;
    const storage::GoalStore& goals;
    GoalCache& cache;
};

// The goal members for the context, in this order and as far as known:
// "allowed_intent_categories", "goal_max_actions", "goal_action_count" (the
// root session's count, left out when `suppress_action_count`). Empty when no
// goal is named (by the root session, the intent or the context's "goal_id"),
// when it cannot be found, or when it belongs to another agent.
[[nodiscard]] json::Object goal_context(GoalSources sources, const AuthorizationRequest& request,
                                        bool suppress_action_count);

}  // namespace hm::authz
