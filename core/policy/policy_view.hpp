// What one request reads of the policy layer: the engine that evaluates and
// the snapshot of the loaded policies taken when the request began.
#pragma once

#include "core/policy/cedar_engine.hpp"
#include "core/policy/policy_snapshot.hpp"

namespace hm::policy {

struct PolicyView {
    const CedarEngine& engine;
    const PolicySnapshot& loaded;
};

}  // namespace hm::policy
