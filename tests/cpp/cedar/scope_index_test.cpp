#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cedar/authorizer.hpp"
#include "cedar/evaluator.hpp"
#include "cedar/parser.hpp"
#include "cedar/policy_set.hpp"

namespace {

using cedar::EntityType;
using cedar::EntityUid;

EntityUid uid(const char* type, const char* id) { return EntityUid{EntityType::from_checked(type), id}; }

// alice in team; read in reading; doc in folder.
cedar::Entities hierarchy() {
    std::vector<cedar::Entity> list;
    list.push_back({uid("User", "alice"), {}, {uid("Team", "team")}, {}});
    list.push_back({uid("Team", "team"), {}, {}, {}});
    list.push_back({uid("Action", "read"), {}, {uid("Action", "reading")}, {}});
    list.push_back({uid("Action", "reading"), {}, {}, {}});
    list.push_back({uid("Doc", "doc"), {}, {uid("Folder", "folder")}, {}});
    list.push_back({uid("Folder", "folder"), {}, {}, {}});
    auto e = cedar::Entities::create(std::move(list));
    EXPECT_TRUE(e.has_value());
    return std::move(e).value_or(cedar::Entities{});
}

// Every combination of the constraint forms on each part of the scope, each
// form once matching the requests below for alice and once not.
std::vector<std::string> scope_policies() {
    const std::vector<std::string> principals = {
        "principal",           "principal == User::\"alice\"", "principal == User::\"bob\"",
        "principal in Team::\"team\"", "principal in Team::\"other\"", "principal is User",
        "principal is Robot",  "principal is User in Team::\"team\""};
    const std::vector<std::string> actions = {"action", "action == Action::\"read\"", "action == Action::\"write\"",
                                              "action in [Action::\"reading\", Action::\"x\"]",
                                              "action in Action::\"writing\""};
    const std::vector<std::string> resources = {"resource", "resource == Doc::\"doc\"", "resource == Doc::\"other\"",
                                                "resource in Folder::\"folder\"", "resource is Folder"};
    std::vector<std::string> out;
    for (const auto& p : principals)
        for (const auto& a : actions)
            for (const auto& r : resources)
                out.push_back((out.size() % 3 == 0 ? "forbid(" : "permit(") + p + ", " + a + ", " + r + ");");
    return out;
}

cedar::PolicySet policy_set(const std::vector<std::string>& texts) {
    cedar::PolicySet set;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto policy = cedar::parse_policy(texts[i], "p" + std::to_string(i));
        EXPECT_TRUE(policy.has_value()) << texts[i];
        if (policy) EXPECT_TRUE(set.add(*policy).has_value());
    }
    return set;
}

std::vector<cedar::Request> requests() {
    std::vector<cedar::Request> out;
    for (const auto& principal : {uid("User", "alice"), uid("User", "bob"), uid("Robot", "r")})
        for (const auto& action : {uid("Action", "read"), uid("Action", "write")})
            for (const auto& resource : {uid("Doc", "doc"), uid("Doc", "other"), uid("Folder", "folder")})
                out.push_back(cedar::Request{principal, action, resource, {}});
    return out;
}

TEST(CedarScopeIndex, CandidatesAreDisjointAndHoldEveryPolicyWhoseScopeMatches) {
    const auto texts = scope_policies();
    const cedar::PolicySet set = policy_set(texts);
    const cedar::Entities entities = hierarchy();
    for (const cedar::Request& request : requests()) {
        std::multiset<std::size_t> visited;
        for (auto positions : set.candidates(request)) visited.insert(positions.begin(), positions.end());
        const cedar::Evaluator evaluator(request, entities);
        for (std::size_t i = 0; i < set.size(); ++i) {
            SCOPED_TRACE(request.principal.to_string() + " " + request.action.to_string() + " " +
                         request.resource.to_string() + ": " + texts[i]);
            EXPECT_LE(visited.count(i), 1u);
            // Scope-only policies: satisfied exactly when the scope matches.
            if (evaluator.satisfied(*set.policies()[i]).value_or(true)) EXPECT_EQ(visited.count(i), 1u);
        }
    }
}

// The index only narrows what is visited: the answer is what evaluating
// every policy in order gives, errors included.
TEST(CedarScopeIndex, AuthorizeAnswersAsEvaluatingEveryPolicy) {
    auto texts = scope_policies();
    texts.push_back("permit(principal == User::\"alice\", action, resource) when { context.missing };");
    texts.push_back("forbid(principal, action == Action::\"write\", resource) when { 1 + \"a\" == 2 };");
    const cedar::PolicySet set = policy_set(texts);
    const cedar::Entities entities = hierarchy();
    for (const cedar::Request& request : requests()) {
        const cedar::Evaluator evaluator(request, entities);
        std::vector<cedar::PolicyId> permits, forbids, errors;
        for (const cedar::Policy* policy : set.policies()) {
            const cedar::Policy& p = *policy;
            const auto sat = evaluator.satisfied(p);
            if (!sat) errors.push_back(p.id());
            else if (*sat) (p.effect() == cedar::Effect::Permit ? permits : forbids).push_back(p.id());
        }
        const bool allow = forbids.empty() && !permits.empty();
        auto expected = allow ? permits : forbids;
        std::sort(expected.begin(), expected.end());
        std::sort(errors.begin(), errors.end());

        const cedar::Response response = cedar::authorize(set, request, entities);
        SCOPED_TRACE(request.principal.to_string() + " " + request.action.to_string() + " " +
                     request.resource.to_string());
        EXPECT_EQ(response.decision, allow ? cedar::Decision::Allow : cedar::Decision::Deny);
        EXPECT_EQ(response.determining, expected);
        std::vector<cedar::PolicyId> error_ids;
        for (const auto& e : response.errors) error_ids.push_back(e.policy);
        EXPECT_EQ(error_ids, errors);
    }
}

// Positions each request visits, as ids: comparable between sets that hold
// the same policies at different positions.
std::vector<std::vector<std::string>> visits(const cedar::PolicySet& set) {
    std::vector<std::vector<std::string>> out;
    for (const cedar::Request& request : requests())
        for (auto positions : set.candidates(request)) {
            out.emplace_back();
            for (auto p : positions) out.back().push_back(set.policies()[p]->id().str());
        }
    return out;
}

std::vector<cedar::Policy> parsed(const std::vector<std::string>& texts, std::size_t first, std::size_t last) {
    std::vector<cedar::Policy> out;
    for (std::size_t i = first; i < last; ++i) out.push_back(*cedar::parse_policy(texts[i], "p" + std::to_string(i)));
    return out;
}

// Batches merge into the indexes exactly where single adds would put each
// policy, and a trimmed set is the one built without the dropped policies.
TEST(CedarPolicySet, BatchesAndRemovalsKeepTheIndexesOfOneByOneAdds) {
    const auto texts = scope_policies();
    const cedar::PolicySet one_by_one = policy_set(texts);
    cedar::PolicySet batched;
    for (std::size_t first = 0; first < texts.size(); first += 37) {
        auto next = batched.with(parsed(texts, first, std::min(texts.size(), first + 37)));
        ASSERT_TRUE(next);
        batched = std::move(*next);
    }
    EXPECT_EQ(visits(batched), visits(one_by_one));
    for (std::size_t i = 0; i < texts.size(); ++i)
        ASSERT_EQ(batched.find("p" + std::to_string(i)), batched.policies()[i]);

    const auto dropped = [](const cedar::Policy& p) { return p.id().str().ends_with('3'); };
    cedar::PolicySet expected;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (!std::to_string(i).ends_with('3'))
            ASSERT_TRUE(expected.add(*cedar::parse_policy(texts[i], "p" + std::to_string(i))));
    const cedar::PolicySet trimmed = batched.without(dropped);
    EXPECT_EQ(visits(trimmed), visits(expected));
    EXPECT_EQ(trimmed.find("p3"), nullptr);
    ASSERT_NE(trimmed.find("p4"), nullptr);
    EXPECT_EQ(trimmed.find("p4")->id().str(), "p4");
}

// A batch is refused whole, and names the first duplicate in its
// own order, whether it repeats the set or the batch: the one that adding
// the batch's policies one by one would refuse.
TEST(CedarPolicySet, ABatchWithADuplicateAddsNothing) {
    const auto policy = [](const char* id) { return *cedar::parse_policy("permit(principal, action, resource);", id); };
    cedar::PolicySet set;
    ASSERT_TRUE(set.add(policy("b")));
    struct Case {
        std::vector<const char*> ids;
        const char* duplicate;
    };
    const Case cases[] = {
        {{"a", "c", "b"}, "b"},
        {{"d", "c", "a", "c", "b"}, "c"},
        {{"z", "z"}, "z"},
        // The set's id comes before the batch repeats one.
        {{"a", "b", "c", "c"}, "b"},
        // The first of a repeated id is no duplicate yet when it comes.
        {{"x", "b", "x"}, "b"},
        // Ids alike in their first eight bytes, told apart only further on.
        {{"request-2", "request-1", "request-2"}, "request-2"},
    };
    for (const Case& c : cases) {
        std::vector<cedar::Policy> batch;
        for (const char* id : c.ids) batch.push_back(policy(id));
        const auto added = set.with(std::move(batch));
        ASSERT_FALSE(added);
        EXPECT_EQ(added.error(), std::string("duplicate template or policy id `") + c.duplicate + "`");
        EXPECT_EQ(set.size(), 1u);
        EXPECT_EQ(set.find("a"), nullptr);
    }
}

}  // namespace
