/*
 * Table test for governance_payload_fits, which decides for each payload kind whether a governance
 * payload may be published. The helpers build payloads with tenant t, agent a and policy p. The
 * rows trace each rule. A reason must be non-empty and at most 2048 bytes, and the agent id must
 * be non-empty. A severed payload needs a root and no failure. An unsevered payload needs a
 * failure and a count of 0. A failure text runs 1 to 128 bytes. An attenuation needs a handle and
 * at most 256 tools. Revoke payloads pass unchecked, and non-governance payloads fail.
 */
#include <gtest/gtest.h>

#include "core/authz/governance_payload_checks.hpp"

namespace hm::authz {
namespace {

lineage::GovernanceEscalationRaised notice(std::string reason = "why") {
    return {"t", "a", "p", std::move(reason)};
}

lineage::GovernanceSubtreeSevered sever(bool severed, std::uint32_t count, std::optional<std::string> root,
                                        std::optional<std::string> failure) {
    // Field order is tenant, agent, policy, root, severed, count, failure, reason.
    return {"t", "a", "p", std::move(root), severed, count, std::move(failure), "why"};
}

lineage::GovernanceScopeAttenuated attenuated(std::string run_handle_id, std::size_t tools) {
    return {"t", "a", "p", std::move(run_handle_id), std::vector<std::string>(tools, "tool"), "why"};
}

TEST(GovernancePayloadChecks, EachKindKeepsItsRule) {
    const lineage::GovernancePolicyObserved unnamed{"t", "", "p", "why"};
    const struct {
        const char* name;
        lineage::EventPayload payload;
        bool fits;
    } cases[] = {
        {"notice", notice(), true},
        {"reason of 2048 bytes", notice(std::string(2048, 'r')), true},
        {"reason of 2049 bytes", notice(std::string(2049, 'r')), false},
        {"empty reason", notice(""), false},
        {"no agent", unnamed, false},
        {"revoke is not checked", lineage::AgentTrustRevokeRequested{}, true},
        {"severed with its root", sever(true, 3, "r", std::nullopt), true},
        {"severed without a root", sever(true, 3, std::nullopt, std::nullopt), false},
        {"severed with a failure", sever(true, 0, "r", "no_run_handle_id"), false},
        {"not severed with its failure", sever(false, 0, std::nullopt, "no_run_handle_store"), true},
        {"not severed without a failure", sever(false, 0, "r", std::nullopt), false},
        {"not severed with a count", sever(false, 1, "r", "run_handle_not_found"), false},
        {"empty failure", sever(false, 0, std::nullopt, ""), false},
        {"failure of 128 bytes", sever(false, 0, std::nullopt, std::string(128, 'f')), true},
        {"failure of 129 bytes", sever(false, 0, std::nullopt, std::string(129, 'f')), false},
        {"attenuated", attenuated("h", 256), true},
        {"attenuated without a handle", attenuated("", 1), false},
        {"attenuated to 257 tools", attenuated("h", 257), false},
        {"not a governance payload", lineage::PolicyDecisionMade{}, false},
    };
    // c.name labels any row that fails.
    for (const auto& c : cases) EXPECT_EQ(governance_payload_fits(c.payload), c.fits) << c.name;
}

}  // namespace
}  // namespace hm::authz
