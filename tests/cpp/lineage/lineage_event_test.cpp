// Building events: fresh ids and headers, the kind always the payload's, and
// the header fields the pipeline's builders fill.
#include "core/lineage/lineage_event.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/json/write.hpp"
#include "core/lineage/payload_json.hpp"

namespace hm::lineage {
namespace {

// Only lower-case hex is accepted, so an id with 'A'–'F' fails the check.
bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// "evt_" and a lower-case hyphenated version-4 UUID.
bool is_event_id(const std::string& id) {
    // 40 is the 4-character "evt_" prefix plus a 36-character UUID (32 hex digits and 4 hyphens).
    if (id.size() != 40 || !id.starts_with("evt_")) return false;
    for (std::size_t i = 4; i < id.size(); ++i) {
        // at is the position inside the UUID part, after the prefix.
        const std::size_t at = i - 4;
        // Hyphens sit at 8, 13, 18 and 23, the 8-4-4-4-12 grouping; every other position must be a
        // lower-case hex digit.
        const bool hyphen = at == 8 || at == 13 || at == 18 || at == 23;
        if (hyphen ? id[i] != '-' : !is_lower_hex(id[i])) return false;
    }
    // Offset 14 of the UUID is the version digit and must be '4'. Offset 19 holds the variant and
    // must be one of 8, 9, a or b, as in the RFC 4122 layout.
    return id[4 + 14] == '4' && std::string_view("89ab").find(id[4 + 19]) != std::string_view::npos;
}

// Taking the time before and after the two creates proves emitted_at is stamped during create.
// Making two events with identical arguments proves each gets its own id.
TEST(LineageEvent, FreshHeader) {
    const Instant before = Instant::now();
    auto first = LineageEvent::create(EventKind::GovernanceEscalationRaised, "exec-1", "agent-1");
    auto second = LineageEvent::create(EventKind::GovernanceEscalationRaised, "exec-1", "agent-1");
    const Instant after = Instant::now();
    // create returns a result that may carry an error, so it is checked before being dereferenced
    // below.
    ASSERT_TRUE(first && second);

    EXPECT_TRUE(is_event_id(first->event_id)) << first->event_id;
    EXPECT_TRUE(is_event_id(second->event_id)) << second->event_id;
    EXPECT_NE(first->event_id, second->event_id);

    const LineageEvent& e = *first;
    EXPECT_EQ(e.execution_id, "exec-1");
    EXPECT_EQ(e.agent_id, "agent-1");
    EXPECT_EQ(e.kind(), EventKind::GovernanceEscalationRaised);
    // A fresh event carries no attributes and leaves every optional header field unset; builders
    // fill them later.
    EXPECT_TRUE(e.attributes.empty());
    EXPECT_FALSE(e.metadata || e.parent_execution_id || e.root_execution_id || e.extra_text_a || e.session_id ||
                 e.extra_text_b || e.tenant_id || e.claims_subject || e.claims_list || e.claims_entitlements ||
                 e.claims_text || e.claims_record || e.extra_record);
    // These are less-or-equal comparisons, because the clock can return the same instant for both
    // readings.
    EXPECT_LE(before, e.emitted_at);
    EXPECT_LE(e.emitted_at, after);
}

// The payload variant's alternatives are ordered like EventKind, so the alternative index equals
// the kind's numeric value.
TEST(LineageEvent, EveryKindGetsItsOwnEmptyPayload) {
    for (std::size_t value = 0; value < kEventKindCount; ++value) {
        const auto kind = static_cast<EventKind>(value);
        auto event = LineageEvent::create(kind, "x", "a");
        ASSERT_TRUE(event) << value;
        EXPECT_EQ(event->kind(), kind);
        EXPECT_EQ(event->payload.index(), value);
    }
    // One past the last kind cannot be created, and the error message carries the numeric value.
    auto unknown = LineageEvent::create(static_cast<EventKind>(kEventKindCount), "x", "a");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message(), "Internal server error: unknown lineage event kind 27");
}

// kind() is read from the payload's alternative, not stored apart from it. Assigning a different
// payload therefore changes the kind.
TEST(LineageEvent, KindFollowsThePayload) {
    auto event = LineageEvent::create("exec-1", "agent-1",
                                      GovernanceSubtreeSevered{.tenant_id = "t", .severed = true, .reason = "r"});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind(), EventKind::GovernanceSubtreeSevered);
    // Positional initialisation follows member order: tenant, agent, policy, reason.
    event->payload = AgentTrustRevokeRequested{"t", "a", "p", "r"};
    EXPECT_EQ(event->kind(), EventKind::AgentTrustRevokeRequested);
}

// Members not passed to this builder are left unset, and unset members are left out of the JSON.
// Only the four keys appear, and the embedded quotes are escaped as \".
TEST(LineageEvent, PolicyDecisionCarriesOnlyItsFourTexts) {
    auto event = LineageEvent::policy_decision_made("exec-1", "agent-1", R"(Agent::"a-1")", R"(Action::"read")",
                                                    R"(Document::"d")", "Deny");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind(), EventKind::PolicyDecisionMade);
    EXPECT_TRUE(is_event_id(event->event_id)) << event->event_id;
    EXPECT_EQ(event->execution_id, "exec-1");
    EXPECT_EQ(event->agent_id, "agent-1");
    // A default Instant would mean the builder skipped the timestamp.
    EXPECT_NE(event->emitted_at, Instant{});
    EXPECT_EQ(*payload_json(event->payload),
              R"({"principal":"Agent::\"a-1\"","action":"Action::\"read\"","resource":"Document::\"d\"",)"
              R"("decision":"Deny"})");
}

// Each set_source call replaces the whole metadata object. governance_source adds a dot and the
// suffix to the authz source name, as the two results show.
TEST(LineageEvent, SourceMetadata) {
    auto event = LineageEvent::create(EventKind::GovernancePolicyObserved, "x", "a");
    ASSERT_TRUE(event);
    event->set_source(governance_source("observe"));
    ASSERT_TRUE(event->metadata);
    EXPECT_EQ(json::to_string(*event->metadata), R"({"source":"hm-vesk.authz.observe"})");
    event->set_source(std::string(kAuthzSource));
    EXPECT_EQ(json::to_string(*event->metadata), R"({"source":"hm-vesk.authz"})");
}

TEST(LineageEvent, CopiesIdentityClaims) {
    // A claim set with every field present, used as the base for the two variants below.
    const CallerClaims full{.subject = CallerClaims::Subject{.issuer = "https://idp", .subject = "alice"},
                            .groups = {"eng"},
                            .entitlements = {"admin"},
                            .session_ref = "sess-1",
                            .extra = json::Object{{"k", "v"}}};
    CallerClaims no_issuer = full;
    no_issuer.subject->issuer.reset();
    CallerClaims no_entitlements = full;
    no_entitlements.entitlements.clear();

    auto event = LineageEvent::create(EventKind::PolicyDecisionMade, "x", "a");
    ASSERT_TRUE(event);

    // Each case starts from its own copy of the fresh event, so claims copied in one case cannot
    // show up in another.
    LineageEvent with_issuer = *event;
    with_issuer.copy_claims(full);
    // The mapping is: subject to claims_subject, groups to claims_list, entitlements to
    // claims_entitlements, session_ref to claims_text, and extra to claims_record.
    EXPECT_EQ(with_issuer.claims_subject, (ClaimsSubject{"https://idp", "alice"}));
    EXPECT_EQ(with_issuer.claims_list, std::vector<std::string>{"eng"});
    EXPECT_EQ(with_issuer.claims_entitlements, std::vector<std::string>{"admin"});
    EXPECT_EQ(with_issuer.claims_text, "sess-1");
    EXPECT_EQ(with_issuer.claims_record, json::Value(json::Object{{"k", "v"}}));

    // Without an issuer, the subject, groups and entitlements are all left unset together. The
    // session reference and the extra record are still copied.
    LineageEvent without_issuer = *event;
    without_issuer.copy_claims(no_issuer);
    EXPECT_FALSE(without_issuer.claims_subject || without_issuer.claims_list || without_issuer.claims_entitlements);
    EXPECT_EQ(without_issuer.claims_text, "sess-1");
    EXPECT_TRUE(without_issuer.claims_record);

    // An empty entitlement list leaves claims_entitlements unset rather than holding an empty
    // vector, while the subject is still copied.
    LineageEvent empty_entitlements = *event;
    empty_entitlements.copy_claims(no_entitlements);
    EXPECT_TRUE(empty_entitlements.claims_subject);
    EXPECT_FALSE(empty_entitlements.claims_entitlements);
}

}  // namespace
}  // namespace hm::lineage
