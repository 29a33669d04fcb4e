/*
 * Computes SHA-256 request fingerprints through OpenSSL, keeps the ApprovalBook's byte accounting
 * and oldest-first eviction, and creates and spends approval requests under the Locked wrapper's
 * write lock. create_approval_request builds a pending record with a random "appr_" id and inserts
 * it. consume_approval marks an approved record consumed once when its fingerprint matches. No
 * function here sets a record to Approved.
 */
#include "core/authz/approvals.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "core/authz/identifiers.hpp"

namespace hm::authz {
namespace {

// Lets the digest context be freed on every early return of fingerprint_sha256.
struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

// Each text is preceded by its length as 8 little-endian bytes, so 5 becomes 05 00 00 00 00 00 00
// 00 and ("ab","c") hashes apart from ("a","bc"); an absent text is framed as empty.
bool add_framed(EVP_MD_CTX* context, std::optional<std::string_view> text) {
    const std::string_view bytes = text.value_or(std::string_view{});
    std::array<unsigned char, 8> length{};
    auto size = static_cast<std::uint64_t>(bytes.size());
    for (unsigned char& b : length) {
        b = static_cast<unsigned char>(size & 0xFF);
        size >>= 8;
    }
    if (EVP_DigestUpdate(context, length.data(), length.size()) != 1) return false;
    // An empty text adds only its zero length.
    return bytes.empty() || EVP_DigestUpdate(context, bytes.data(), bytes.size()) == 1;
}

AuthzError digest_failure() { return AuthzError(ErrorKind::Internal, "SHA-256 digest unavailable"); }

// The heap a JSON value holds, with its own slot.
std::size_t json_bytes(const json::Value& value) noexcept {
    std::size_t bytes = sizeof value;
    if (const std::string* text = value.if_string()) bytes += text->size();
    if (const json::Array* items = value.if_array())
        for (const json::Value& item : *items) bytes += json_bytes(item);
    if (const json::Object* members = value.if_object())
        for (const json::Member& member : members->members())
            bytes += sizeof member - sizeof member.value + member.key.size() + json_bytes(member.value);
    return bytes;
}

}  // namespace

Result<std::string> fingerprint_sha256(std::string_view principal, std::string_view action, std::string_view resource,
                                       std::optional<std::string_view> intent_text,
                                       std::optional<std::string_view> tenant_text) {
    const DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return std::unexpected(digest_failure());
    // The order principal, action, resource, intent, tenant is part of the fingerprint; changing
    // it would stop every stored approval from matching.
    for (const std::optional<std::string_view> text :
         {std::optional(principal), std::optional(action), std::optional(resource), intent_text, tenant_text}) {
        if (!add_framed(context.get(), text)) return std::unexpected(digest_failure());
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // Any digest length but 32 bytes counts as failure, which fixes the output at 64 characters.
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != 32)
        return std::unexpected(digest_failure());

    constexpr std::string_view kHex = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (unsigned int i = 0; i < length; ++i) {
        // Lowercase hex, high nibble first: byte 0xA7 gives "a7".
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0F]);
    }
    return out;
}

std::size_t stored_bytes(const ApprovalRequest& record) noexcept {
    std::size_t bytes = sizeof record + json_bytes(record.intent);
    for (const std::string* text : {&record.id, &record.principal, &record.action, &record.resource,
                                    &record.reason, &record.fingerprint})
        bytes += text->size();
    for (const auto* text : {&record.requested_by, &record.approver, &record.decision_note, &record.execution_id,
                             &record.session_id})
        if (*text) bytes += (*text)->size();
    return bytes;
}

void ApprovalBook::insert(ApprovalRequest record) {
    const std::size_t bytes = stored_bytes(record);
    std::string id = record.id;
    // A new key joins the age queue at the back; a replaced key keeps its place and only its byte
    // count changes.
    if (by_id_.insert_or_assign(id, std::move(record)).second) {
        oldest_first_.push_back({std::move(id), bytes});
        bytes_ += bytes;
    } else {
        // Ids are random, so a replaced record is rare enough for a scan.
        for (Held& held : oldest_first_)
            if (held.id == id) {
                // Example: 1000 held, old record 200, new 300 gives 1100.
                bytes_ = bytes_ - held.bytes + bytes;
                held.bytes = bytes;
            }
    }
    while (over_bounds()) drop_oldest();
}

bool ApprovalBook::over_bounds() const noexcept {
    // The byte bound applies only while more than one record is held, so a single oversized record
    // stays; 10,001 records drop one.
    return by_id_.size() > kMaxEntries || (bytes_ > kMaxBytes && by_id_.size() > 1);
}

void ApprovalBook::drop_oldest() {
    // The front is the oldest, since only new keys are pushed to the back.
    by_id_.erase(oldest_first_.front().id);
    bytes_ -= oldest_first_.front().bytes;
    oldest_first_.pop_front();
}

Result<std::string> create_approval_request(ApprovalRequests& requests, ApprovalDraft draft) {
    auto uuid = default_request_id();
    // A failure to make an id records nothing.
    if (!uuid) return std::unexpected(std::move(uuid.error()));
    ApprovalRequest record;
    record.id = "appr_" + *uuid;
    record.principal = std::string(draft.principal);
    record.action = std::string(draft.action);
    record.resource = std::string(draft.resource);
    record.intent = std::move(draft.intent);
    record.reason = std::string(draft.reason);
    record.fingerprint = std::string(draft.fingerprint);
    // The requester is always the request's principal.
    record.requested_by = record.principal;
    record.execution_id = draft.execution_id;
    record.session_id = draft.session_id;
    record.created_at = Instant::now();
    // Copied before the record is moved into the book, so the id can still be returned.
    std::string id = record.id;
    requests.write([&](ApprovalBook& book) { book.insert(std::move(record)); });
    return id;
}

bool consume_approval(ApprovalRequests& requests, std::string_view token, std::string_view fingerprint) {
    // One write lock from the lookup to the update: an approval is spent once.
    return requests.write([&](auto& map) {
        // Unknown tokens, pending or spent approvals, and fingerprint mismatches all return false
        // and change nothing.
        const auto it = map.find(std::string(token));
        if (it == map.end()) return false;
        ApprovalRequest& approval = it->second;
        if (approval.status != ApprovalStatus::Approved || approval.consumed || approval.fingerprint != fingerprint)
            return false;
        approval.consumed = true;
        return true;
    });
}

void drop_approval_reasons(std::vector<std::string>& errors) {
    // Any error containing the phrase is removed, not only kApprovalRequiredReason verbatim.
    std::erase_if(errors,
                  [](const std::string& error) { return error.find("requires human approval") != std::string::npos; });
}

}  // namespace hm::authz
