// What the per-request selection reads of each loaded policy, precomputed at
// load time and kept in one array in selection order: a request's pass then
// reads that array and only looks into a policy whose references name ids or
// which needs more context keys than the entry holds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/json/value.hpp"
#include "core/models/text_hash.hpp"
#include "core/policy/result_fragments.hpp"

namespace hm::policy {

struct LoadedPolicy;

// Every context key some loaded policy needs, numbered from 0. A snapshot
// shares it with the next one and copies it only to add keys, once per batch
// of loaded policies; a removal numbers the keys anew.
using ContextKeyNumbers = std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>>;

struct SelectionEntry {
    static constexpr std::size_t kKeysHeld = 2;

    const LoadedPolicy* policy = nullptr;
    FragmentsView fragments;  // the policy's
    std::size_t id_hash = 0;  // policy_id_hash of the policy's id
    // The numbers of the context keys the policy needs, when it needs at
    // most kKeysHeld; with more, the policy's own list is read.
    std::array<std::uint32_t, kKeysHeld> context_keys{};
    std::uint8_t context_key_count = 0;
    bool active = false;
    bool is_forbid = false;
    // The references admit every principal, action or resource id.
    bool any_principal = false;
    bool any_action = false;
    bool any_resource = false;
};

// `numbers` (none: an empty table) with every context key of `policies`
// numbered; copied once when some key is new.
[[nodiscard]] std::shared_ptr<const ContextKeyNumbers> number_context_keys(
    std::shared_ptr<const ContextKeyNumbers> numbers, std::span<const LoadedPolicy* const> policies);

// The entry of `policy`, whose keys `numbers` holds.
[[nodiscard]] SelectionEntry selection_entry(const LoadedPolicy& policy, const ContextKeyNumbers& numbers);

// Which numbered keys one request's context holds.
class ContextKeysPresent {
public:
    ContextKeysPresent(const ContextKeyNumbers* numbers, const json::Value& context);

    [[nodiscard]] bool is_object() const noexcept { return is_object_; }
    [[nodiscard]] bool holds(std::uint32_t number) const noexcept { return present_[number] != 0; }

private:
    std::vector<std::uint8_t> present_;
    bool is_object_ = false;
};

}  // namespace hm::policy
