/*
 * Tests how loaded policies are chosen for a request. split_entity_ref and refs_admit_entity
 * decide whether a policy's reference lists admit an entity id. select_policies filters and orders
 * a PolicySnapshot for a principal, action and resource triple and a JSON context, and
 * resolve_entity_types settles entity types from those ids and the selection. A snapshot is built
 * by chaining with() calls and shrunk with without(), each of which returns a new snapshot, and an
 * earlier copy keeps selecting as it did.
 */
#include "core/policy/policy_selection.hpp"

#include <gtest/gtest.h>

#include "cedar/parser.hpp"
#include "core/policy/entity_refs.hpp"

namespace hm::policy {
namespace {

using Texts = std::vector<std::string>;

// The text splits at the first "::", and quote characters are trimmed from both ends of the id.
// With no separator, the given default type is used and the text, quotes included, stays as it is.
TEST(SplitEntityRef, TypeBeforeFirstSeparatorAndUnquotedId) {
    struct Case {
        const char* text;
        SplitRef expected;
    };
    const Case cases[] = {
        {R"(Agent::"a-17")", {"Agent", "a-17"}},
        {"User::u7", {"User", "u7"}},
        {R"(Ns::User::"x")", {"Ns", R"(User::"x)"}},
        {"u7", {"User", "u7"}},
        {R"("u7")", {"User", R"("u7")"}},
        {"::x", {"", "x"}},
        {"User::", {"User", ""}},
        {R"(User::""a b"")", {"User", "a b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_entity_ref(c.text, "User"), c.expected) << c.text;
}

// An empty list admits anyone. A simple User:: or Role:: reference admits only its own id, while
// Agent::, lower-case user:: and a namespaced A::User:: reference admit nothing. The cases show
// that a dotted reference, a dotted id and text with spaces admit anyone, and with several
// references one match is enough.
TEST(RefsAdmitEntity, TokenRules) {
    struct Case {
        Texts refs;
        const char* id;
        bool admitted;
    };
    const Case cases[] = {
        {{}, "anyone", true},
        {{R"(User::"u7")"}, "u7", true},
        {{R"(User::"u7")"}, "u9", false},
        {{R"(user::"u7")"}, "u7", false},
        {{R"(Agent::"u7")"}, "u7", false},
        {{R"(Role::u7)"}, "u7", true},
        {{R"(A::User::"u7")"}, "u7", false},
        {{"principal.department"}, "x", true},
        {{R"(User::"a.b")"}, "zzz", true},
        {{"x in y"}, "q", true},
        {{R"(Group::"g")", R"(User::"u7")"}, "u7", true},
    };
    for (const Case& c : cases) EXPECT_EQ(refs_admit_entity(c.id, c.refs), c.admitted) << c.id;
}

// Every analysis made here has the types Agent, Action and Tool, which resolve_entity_types later
// hands to bare ids.
PolicyAnalysis analysis(std::uint8_t complexity, bool forbid = false, Texts context_keys = {}) {
    PolicyAnalysis a;
    a.complexity = complexity;
    a.is_forbid = forbid;
    a.context_keys = std::move(context_keys);
    a.principal_type = "Agent";
    a.action_type = "Action";
    a.resource_type = "Tool";
    return a;
}

// A snapshot of policies known by their analyses; their Cedar text does not matter here.
PolicySnapshot snapshot_of(std::vector<std::pair<std::string, PolicyAnalysis>> analyses) {
    // Each with() result is dereferenced and assigned back, so the snapshot grows by one policy on
    // each pass.
    PolicySnapshot out;
    for (auto& [id, a] : analyses) {
        Policy record;
        record.id = id;
        // The record's active flag is copied from the analysis, which is how the inactive policy
        // below gets into the snapshot.
        record.active = a.active;
        a.policy_id = id;
        auto parsed = cedar::parse_policy("permit(principal, action, resource);", id);
        out = *out.with(LoadedPolicy{record, a, std::move(*parsed)});
    }
    return out;
}

// Ids in the order select_policies returned them.
Texts ids(const Selection& selection) {
    Texts out;
    for (const SelectionEntry* p : selection) out.push_back(p->policy->record.id);
    return out;
}

Texts select(const PolicySnapshot& loaded, EntityRefs refs, const json::Value& context) {
    return ids(select_policies(loaded, refs, context));
}

TEST(SelectPolicies, OrdersByComplexityThenId) {
    const auto loaded = snapshot_of({{"b", analysis(3)}, {"z", analysis(1)}, {"a", analysis(3)}, {"ab", analysis(3)}});
    // The order is by complexity first (z has 1), then by id bytes for ties: "a" < "ab" < "b".
    EXPECT_EQ(select(loaded, {"p", "a", "r"}, json::Value()), (Texts{"z", "a", "ab", "b"}));
    EXPECT_TRUE(select(PolicySnapshot{}, {"p", "a", "r"}, json::Value()).empty());
}

TEST(SelectPolicies, ContextKeysGatePermitsOnly) {
    const auto loaded = snapshot_of({{"forbid", analysis(2, true, {"time"})}, {"permit", analysis(1, false, {"time"})}});
    EXPECT_EQ(select(loaded, {"p", "a", "r"}, json::Object{}), (Texts{"forbid"}));
    // A key that is present counts even when its value is null. A permit needing a key is left out
    // unless the context is an object that holds that key, while a forbid is never gated.
    EXPECT_EQ(select(loaded, {"p", "a", "r"}, json::Object{{"time", nullptr}}), (Texts{"permit", "forbid"}));
    EXPECT_EQ(select(loaded, {"p", "a", "r"}, json::Array{}), (Texts{"forbid"}));
    EXPECT_EQ(select(loaded, {"p", "a", "r"}, json::Value()), (Texts{"forbid"}));
}

TEST(SelectPolicies, ContextKeysHeldInTheEntryOrReadFromThePolicy) {
    // Two keys fit the selection entry; three are read from the policy itself.
    const auto loaded = snapshot_of({{"two", analysis(1, false, {"a", "b"})},
                                     {"three", analysis(2, false, {"a", "b", "c"})},
                                     {"other", analysis(3, false, {"z"})}});
    struct Case {
        json::Object context;
        Texts selected;
    };
    // Every key of a policy must be present; other keys in the context change nothing.
    const Case cases[] = {
        {{{"a", 1}, {"b", 2}, {"c", 3}}, {"two", "three"}},
        {{{"b", 2}, {"a", 1}}, {"two"}},
        {{{"a", 1}, {"c", 3}}, {}},
        {{{"z", 1}, {"unknown", 2}}, {"other"}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(select(loaded, {"p", "a", "r"}, c.context), c.selected);
}

TEST(SelectPolicies, KeyNumbersStayValidAcrossLoadsAndRemovals) {
    PolicySnapshot loaded = snapshot_of({{"first", analysis(1, false, {"x"})}, {"second", analysis(2, false, {"y"})}});
    const PolicySnapshot before = loaded;
    loaded = loaded.without("first");
    auto parsed = cedar::parse_policy("permit(principal, action, resource);", "third");
    Policy record;
    record.id = "third";
    PolicyAnalysis third = analysis(3, false, {"w", "y"});
    third.policy_id = "third";
    loaded = *loaded.with(LoadedPolicy{record, third, std::move(*parsed)});

    // Once "first" is removed, its key x selects nothing, while y still selects "second" and, with
    // w as well, also "third".
    EXPECT_EQ(select(loaded, {"p", "a", "r"}, json::Object{{"x", 1}}), Texts{});
    EXPECT_EQ(select(loaded, {"p", "a", "r"}, json::Object{{"y", 1}}), (Texts{"second"}));
    EXPECT_EQ(select(loaded, {"p", "a", "r"}, json::Object{{"w", 1}, {"y", 1}}), (Texts{"second", "third"}));
    // The earlier snapshot is untouched by the later key.
    EXPECT_EQ(select(before, {"p", "a", "r"}, json::Object{{"w", 1}, {"x", 1}}), (Texts{"first"}));
}

TEST(SelectPolicies, ReferenceListsAreTestedAgainstTheirOwnId) {
    PolicyAnalysis only_u7 = analysis(1);
    only_u7.principal_refs = {R"(User::"u7")"};
    PolicyAnalysis only_r1 = analysis(2);
    only_r1.resource_refs = {R"(User::"r1")"};
    PolicyAnalysis off = analysis(1);
    off.active = false;
    const auto loaded = snapshot_of({{"u7", only_u7}, {"r1", only_r1}, {"off", off}});
    // Principal references are tested against the principal id and resource references against the
    // resource id, so swapping the ids removes both policies. The inactive "off" policy is never
    // selected.
    EXPECT_EQ(select(loaded, {"u7", "read", "r1"}, json::Value()), (Texts{"u7", "r1"}));
    EXPECT_EQ(select(loaded, {"r1", "read", "u7"}, json::Value()), Texts{});

    // Two triples in one pass give what two passes give.
    const auto [first, second] =
        select_policies(loaded, {"u7", "read", "r1"}, {"r1", "read", "u7"}, json::Value());
    // The two-triple form returns one selection per triple.
    EXPECT_EQ(ids(first), (Texts{"u7", "r1"}));
    EXPECT_EQ(ids(second), Texts{});
}

TEST(ResolveEntityTypes, WrittenTypesWinBareIdsTakeTheFirstCandidate) {
    const auto loaded = snapshot_of({{"first", analysis(1)}, {"second", analysis(2)}});
    const Selection selection = select_policies(loaded, {"p", "a", "r"}, json::Value());
    const ResolvedEntityTypes proposed{"User", "Action", "Resource"};
    // A bare principal id takes Agent from the first selected policy, while the resource written
    // as User::"x" leaves the proposed "Resource".
    EXPECT_EQ(resolve_entity_types({"a1", "read", R"(User::"x")"}, proposed, selection),
              (ResolvedEntityTypes{"Agent", "Action", "Resource"}));
    EXPECT_EQ(resolve_entity_types({R"(User::"a1")", "read", "doc"}, proposed, selection),
              (ResolvedEntityTypes{"User", "Action", "Tool"}));
    // With an empty selection, the proposed types come back unchanged.
    EXPECT_EQ(resolve_entity_types({"a1", "read", "doc"}, proposed, {}), proposed);
}

}  // namespace
}  // namespace hm::policy
