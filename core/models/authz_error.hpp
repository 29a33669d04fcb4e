// The library's single error type: a variant with its detail, rendered as a
// fixed message with the detail filled in.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <variant>

#include "core/json/error.hpp"

namespace hm {

// The enumerator value indexes the message table in authz_error.cpp, so a new kind needs its
// message at the same position there, and NotAuthorized must stay last for that table's size
// check.
enum class ErrorKind : std::uint8_t {
    InvalidRequest,
    PolicyNotFound,
    PolicySyntax,
    Internal,
    Server,
    Json,
    CedarEvaluation,
    CedarEntity,
    AiServiceUnavailable,
    AiRequestFailed,
    AiRateLimitExceeded,
    Unauthorized,
    Forbidden,
    TokenExpired,
    InvalidToken,
    JwksFetchFailed,
    EntityNotFound,
    EntityAlreadyExists,
    IntentValidationFailed,
    IntentExpired,
    IntentRequiresApproval,
    IntentCategoryNotAllowed,
    ActionIntentMismatch,
    ResourceIntentMismatch,
    MissingJustification,
    DelegationChainInvalid,
    DelegationChainExpired,
    DelegationChainTooDeep,
    DelegationScopeExceeded,
    DelegationGrantNotFound,
    DelegationGrantExpired,
    DelegationGrantUsed,
    DelegationNotByUser,
    IdpProviderNotFound,
    Database,
    DatabaseConnection,
    DatabaseMigration,
    Conflict,
    Configuration,
    InvalidConfiguration,
    ConfigurationRequiresRestart,
    ManifestExpired,
    ManifestNotFound,
    AgentTrustRevoked,
    AgentQuarantined,
    AgentUnverified,
    CapabilityNotAllowed,
    PreflightFailed,
    EscalationRequired,
    SessionNotFound,
    SessionExpired,
    SessionTerminated,
    SessionBudgetExhausted,
    SessionPlanDeviation,
    SessionTokenInvalid,
    SpiffeValidationFailed,
    SpiffeTrustDomainMismatch,
    SpiffeIdNotMapped,
    UngovernedAgenticRequest,
    IngestBatchTooLarge,
    EmptyIngestBatch,
    LineageIdentityMismatch,
    LineageSigningUnavailable,
    EventClassNotPermitted,
    ContainmentStateUnavailable,
    RunEndReplicationFailed,
    TooManyRunEnds,
    NotAuthorized,
};

// Nothing in this engine creates or tells these apart; they render alike.
enum class NotAuthorizedKind : std::uint8_t {
    MissingCredentials,
    InvalidCredentials,
    InsufficientScope,
    TenantMismatch,
    PolicyDenied,
    Other,
};

// An error is a kind plus one detail alternative. The public constructors give no detail or one
// text, and the static makers build the two-value, JSON and NotAuthorizedKind details. Equality
// compares both kind and detail.
class AuthzError {
public:
    // Fills two holes in order, first then second.
    struct TwoTexts {
        std::string first, second;
        friend bool operator==(const TwoTexts&, const TwoTexts&) = default;
    };
    // Holds the two numbers of the delegation-depth and ingest-batch messages.
    struct TwoU64 {
        std::uint64_t first, second;
        friend bool operator==(const TwoU64&, const TwoU64&) = default;
    };
    // The detail built by session_budget_exhausted.
    struct TwoU32 {
        std::uint32_t first, second;
        friend bool operator==(const TwoU32&, const TwoU32&) = default;
    };
    using Detail = std::variant<std::monostate, std::string, TwoTexts, TwoU64, TwoU32, json::Error, NotAuthorizedKind>;

    // A variant whose detail is none.
    explicit AuthzError(ErrorKind kind) : kind_(kind) {}
    // A variant whose detail is one text.
    AuthzError(ErrorKind kind, std::string text) : kind_(kind), detail_(std::move(text)) {}

    // Keeps the reader's error whole; its text is produced only when the error is rendered.
    static AuthzError json(json::Error error) { return {WithDetail{}, ErrorKind::Json, Detail(std::move(error))}; }
    // The detail records the kind of refusal, but the rendered text is "not authorized" for every
    // kind.
    static AuthzError not_authorized(NotAuthorizedKind kind) { return {WithDetail{}, ErrorKind::NotAuthorized, Detail(kind)}; }
    // Depth first, maximum second, matching the order of the template's holes.
    static AuthzError delegation_chain_too_deep(std::uint64_t depth, std::uint64_t maximum) {
        return {WithDetail{}, ErrorKind::DelegationChainTooDeep, Detail(TwoU64{depth, maximum})};
    }
    static AuthzError ingest_batch_too_large(std::uint64_t count, std::uint64_t maximum) {
        return {WithDetail{}, ErrorKind::IngestBatchTooLarge, Detail(TwoU64{count, maximum})};
    }
    // Used, then allowed: (5, 5) renders "5 actions used of 5 allowed".
    static AuthzError session_budget_exhausted(std::uint32_t used, std::uint32_t allowed) {
        return {WithDetail{}, ErrorKind::SessionBudgetExhausted, Detail(TwoU32{used, allowed})};
    }
    static AuthzError spiffe_trust_domain_mismatch(std::string expected, std::string got) {
        return {WithDetail{}, ErrorKind::SpiffeTrustDomainMismatch, Detail(TwoTexts{std::move(expected), std::move(got)})};
    }
    // The second text goes inside the parentheses: ("a", "b") renders "Ungoverned agentic request:
    // a (b)".
    static AuthzError ungoverned_agentic_request(std::string first, std::string second) {
        return {WithDetail{}, ErrorKind::UngovernedAgenticRequest, Detail(TwoTexts{std::move(first), std::move(second)})};
    }

    [[nodiscard]] ErrorKind kind() const noexcept { return kind_; }
    // Gives callers the raw values, such as the two numbers, without parsing the message.
    [[nodiscard]] const Detail& detail() const noexcept { return detail_; }

    // Appends the rendered message to `out`.
    void render(std::string& out) const;
    // The rendered message.
    [[nodiscard]] std::string message() const;

    friend bool operator==(const AuthzError&, const AuthzError&) = default;

private:
    // The tag keeps the constructor that takes a Detail private and separate from the public
    // (kind, text) one, so details other than one text come only through the named makers.
    struct WithDetail {};
    AuthzError(WithDetail, ErrorKind kind, Detail detail) : kind_(kind), detail_(std::move(detail)) {}

    ErrorKind kind_;
    // Stays monostate under the one-argument constructor, which renders as an empty text in a
    // template with a hole.
    Detail detail_;
};

// Either the value or the AuthzError that explains its absence.
template <typename T>
using Result = std::expected<T, AuthzError>;

}  // namespace hm
