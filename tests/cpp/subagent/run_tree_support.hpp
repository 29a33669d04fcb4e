// Builders for run-handle tests: readable ids, scopes and small run trees.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/uuid.hpp"
#include "core/subagent_attenuation/run_handle_registry.hpp"
#include "tests/cpp/storage/test_clock.hpp"

namespace hm::subagent::testing {

enum class IdKind : std::uint8_t { Handle = 1, Agent = 2, Tenant = 3 };

// A fixed UUID per (kind, number), so expectations can name ids by number.
inline Uuid uuid(IdKind kind, std::uint64_t n) {
    Uuid::Bytes bytes{};
    bytes[0] = static_cast<std::uint8_t>(kind);
    for (int i = 0; i < 8; ++i) bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
    return Uuid(bytes);
}
// The number a uuid() was made from.
inline std::uint64_t number_of(const Uuid& id) {
    std::uint64_t n = 0;
    for (int i = 8; i < 16; ++i) n = (n << 8) | id.bytes()[i];
    return n;
}
inline Uuid handle_id(std::uint64_t n) { return uuid(IdKind::Handle, n); }
inline Uuid agent_id(std::uint64_t n) { return uuid(IdKind::Agent, n); }

inline GrantedScope scope(std::vector<std::string> tools, std::vector<std::string> resources = {},
                          std::vector<std::string> intents = {}, std::uint32_t max_depth = 3,
                          std::uint32_t time_budget_seconds = 600) {
    GrantedScope s;
    s.allowed_tools = std::move(tools);
    for (std::string& r : resources) s.allowed_resources.push_back({std::move(r)});
    s.allowed_intents = std::move(intents);
    s.max_depth = max_depth;
    s.time_budget_seconds = time_budget_seconds;
    s.deadline = storage::testing::at("2030-01-01T00:10:00Z");
    s.depth = 1;
    return s;
}

// Handle n, held by agent n and spawned by agent `spawner` (the parent's number by default).
struct TreeNode {
    std::uint64_t n;
    std::uint64_t parent;  // equal to n: no parent in the tree
    GrantedScope granted = scope({"read"});
    std::optional<std::uint64_t> spawner = std::nullopt;
    RunHandleRole role = RunHandleRole::Spawned;
};

inline RunHandle make_handle(const TreeNode& node) {
    RunHandle h;
    h.run_handle_id = handle_id(node.n);
    h.parent_handle_id = handle_id(node.parent);
    h.agent_id = agent_id(node.n);
    h.parent_agent_id = agent_id(node.spawner.value_or(node.parent));
    h.tenant_id = "tenant-" + std::to_string(node.n);
    h.granted_scope = node.granted;
    h.issued_at = storage::testing::at("2030-01-01T00:00:00Z");
    return h;
}

inline void add(RunHandleRegistry& registry, const TreeNode& node) {
    const auto registered = registry.register_handle(make_handle(node), node.role);
    ASSERT_TRUE(registered.has_value()) << "handle " << node.n;
}

inline std::vector<Uuid> handle_ids(std::initializer_list<std::uint64_t> numbers) {
    std::vector<Uuid> ids;
    for (std::uint64_t n : numbers) ids.push_back(handle_id(n));
    return ids;
}

}  // namespace hm::subagent::testing
