/*
 * Tests the message text AuthzError renders: fixed texts per kind, templates that append a
 * caller's detail, named factories that format numbers and names into sentences, and the JSON form
 * that adds a position only when one is set.
 */
#include "core/models/authz_error.hpp"

#include <gtest/gtest.h>

namespace hm {
namespace {

// Details go in verbatim, braces and newlines included, and an empty detail still keeps the ": ";
// the largest 64-bit and 32-bit unsigned values print in full, and a JSON error with line and
// column 0 gets no "at line" suffix.
TEST(AuthzError, RendersTemplatesWithDetails) {
    struct Case {
        AuthzError error;
        std::string expected;
    };
    const Case cases[] = {
        {AuthzError(ErrorKind::TooManyRunEnds), "too many run ends; retry later"},
        {AuthzError(ErrorKind::EntityNotFound, ""), "Entity not found: "},
        {AuthzError(ErrorKind::PolicySyntax, "bad {} text\nline"), "Policy syntax error: bad {} text\nline"},
        {AuthzError::delegation_chain_too_deep(18446744073709551615ULL, 0),
         "Delegation chain too deep: depth 18446744073709551615 exceeds maximum 0"},
        {AuthzError::session_budget_exhausted(4294967295U, 7),
         "Session budget exhausted: 4294967295 actions used of 7 allowed"},
        {AuthzError::spiffe_trust_domain_mismatch("exp", "got"), "SPIFFE trust domain mismatch: expected exp, got got"},
        {AuthzError::ungoverned_agentic_request("a", "b"), "Ungoverned agentic request: a (b)"},
        {AuthzError::ingest_batch_too_large(10, 5), "ingest batch too large: 10 events (max 5)"},
        {AuthzError::json(json::Error{"expected value", 2, 7}),
         "JSON serialization error: expected value at line 2 column 7"},
        {AuthzError::json(json::Error{"invalid length 1, expected struct Policy with 8 elements", 0, 0}),
         "JSON serialization error: invalid length 1, expected struct Policy with 8 elements"},
        {AuthzError(ErrorKind::Forbidden, "enforcement_point_not_caller_settable"),
         "Forbidden: enforcement_point_not_caller_settable"},
        {AuthzError(ErrorKind::IntentRequiresApproval), "Intent requires human approval"},
        {AuthzError(ErrorKind::Forbidden), "Forbidden: "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.expected);
}

// Every listed NotAuthorizedKind renders the same text, so the message does not tell which check
// refused.
TEST(AuthzError, EveryNotAuthorizedKindRendersTheSame) {
    for (auto kind : {NotAuthorizedKind::MissingCredentials, NotAuthorizedKind::InvalidCredentials,
                      NotAuthorizedKind::InsufficientScope, NotAuthorizedKind::TenantMismatch,
                      NotAuthorizedKind::PolicyDenied, NotAuthorizedKind::Other})
        EXPECT_EQ(AuthzError::not_authorized(kind).message(), "not authorized");
}

// Whether a message starts upper or lower case depends on its kind, so these pin the first letter
// as written.
TEST(AuthzError, MessagesStartWithTheirFixedCase) {
    EXPECT_EQ(AuthzError(ErrorKind::EmptyIngestBatch).message(), "empty ingest batch");
    EXPECT_EQ(AuthzError(ErrorKind::DelegationNotByUser).message(), "Only users can create delegations");
    EXPECT_EQ(AuthzError(ErrorKind::ContainmentStateUnavailable, "x").message(), "containment state unavailable: x");
}

}  // namespace
}  // namespace hm
