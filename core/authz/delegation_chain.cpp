/*
 * Derives goal facts for a request's context from the delegation chain of stored sessions.
 * session_ancestry walks from the request's session up through each context's "parent_session_id"
 * to the root. goal_context takes the goal that the root names, or else the one the intent or the
 * context names, and fetches it through cached_goal, which reads the shared GoalCache under its
 * lock and fills it from the goal store on a miss. The goal is kept only when the requesting agent
 * or the root session's agent owns it.
 */
#include "core/authz/delegation_chain.hpp"

#include <algorithm>
#include <optional>

#include "core/authz/principal.hpp"

namespace hm::authz {
namespace {

constexpr std::size_t kMaxContextGoalIdBytes = 128;

// A non-empty string "parent_session_id" in the session's context.
const std::string* parent_session_id(const Session& session) {
    const json::Object* context = session.context.if_object();
    if (context == nullptr) return nullptr;
    const json::Value* parent = context->find("parent_session_id");
    if (parent == nullptr || !parent->is_string() || parent->as_string().empty()) return nullptr;
    return &parent->as_string();
}

// Only ids of 1 to 128 bytes count; an empty or a 129-byte "goal_id" is treated as if absent.
const std::string* context_goal_id(const json::Value& context) {
    const json::Object* members = context.if_object();
    if (members == nullptr) return nullptr;
    const json::Value* goal_id = members->find("goal_id");
    if (goal_id == nullptr || !goal_id->is_string()) return nullptr;
    const std::size_t size = goal_id->as_string().size();
    if (size == 0 || size > kMaxContextGoalIdBytes) return nullptr;
    return &goal_id->as_string();
}

std::optional<Goal> cached_goal(GoalSources sources, const std::string& id) {
    auto hit = sources.cache.read([&](const auto& goals) -> std::optional<Goal> {
        const auto it = goals.find(id);
        if (it == goals.end()) return std::nullopt;
        return it->second;
    });
    if (hit) return hit;
    // The cache lock is not held while the store is asked.
    auto stored = sources.goals.get_goal(id);
    // A store error and an absent goal both give nullopt and leave the cache untouched, so a goal
    // that does not exist is asked of the store again on every request.
    if (!stored || !*stored) return std::nullopt;
    // insert_or_assign, because another caller may have filled the same id between the unlocked
    // read above and this write.
    sources.cache.write([&](auto& goals) { goals.insert_or_assign(id, **stored); });
    return std::move(*stored);
}

json::Value category_texts(const std::vector<IntentCategory>& categories) {
    json::Array out;
    out.reserve(categories.size());
    for (const IntentCategory& category : categories) out.emplace_back(category.text());
    return out;
}

}  // namespace

std::vector<Session> session_ancestry(const storage::SessionStore& sessions, std::string_view session_id) {
    std::vector<Session> chain;
    std::string current(session_id);
    for (;;) {
        // Cycle check: if A names B and B names A, the chain is [A, B] and the walk stops when A
        // comes round again.
        const bool seen = std::any_of(chain.begin(), chain.end(), [&](const Session& s) { return s.id == current; });
        if (seen) break;
        auto found = sessions.get_session(current);
        // A missing first session gives an empty chain; a miss further up keeps what was already
        // found.
        if (!found || !*found) break;
        const std::string* parent = parent_session_id(**found);
        std::optional<std::string> next;
        // Copied before the session is moved into the chain, because `parent` points into that
        // session's context.
        if (parent != nullptr) next = *parent;
        chain.push_back(std::move(**found));
        if (!next || chain.size() >= kMaxSessionChain) break;
        current = std::move(*next);
    }
    return chain;
}

json::Object goal_context(GoalSources sources, const AuthorizationRequest& request, bool suppress_action_count) {
    const std::string* from_context = context_goal_id(request.context);
    const std::vector<Session> chain =
        request.session_id ? session_ancestry(sources.sessions, *request.session_id) : std::vector<Session>{};
    // A session with no parent is its own root.
    const Session* root = chain.empty() ? nullptr : &chain.back();

    const std::string* goal_id = nullptr;
    if (root != nullptr && root->goal_id) {
        goal_id = &*root->goal_id;
    } else if (request.intent && request.intent->goal_id) {
        goal_id = &*request.intent->goal_id;
    } else {
        goal_id = from_context;
    }
    if (goal_id == nullptr) return {};

    const std::optional<Goal> goal = cached_goal(sources, *goal_id);
    if (!goal) return {};
    const auto agent_id = parse_agent_principal(request.principal);
    // Either an agent principal that owns the goal or a root session belonging to the goal's owner
    // is enough.
    const bool applies =
        (agent_id && *agent_id == goal->agent_id) || (root != nullptr && root->agent_id == goal->agent_id);
    if (!applies) return {};

    json::Object out;
    out.reserve(3);
    out.append_unique("allowed_intent_categories", category_texts(goal->allowed_intent_categories));
    if (goal->max_actions) out.append_unique("goal_max_actions", *goal->max_actions);
    if (root != nullptr && !suppress_action_count) out.append_unique("goal_action_count", root->action_count);
    return out;
}

}  // namespace hm::authz
