// Parts of the service that this engine carries but no operation consults:
// they keep the service's shape whole for the hosts that do use them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/models/locked.hpp"
#include "core/models/user.hpp"

namespace hm::authz {

using UserMap = Locked<std::unordered_map<std::string, User>>;

// Last two instants (seconds since 1970) seen for a key pair.
using PairTimes = Locked<std::unordered_map<std::string, std::array<std::int64_t, 2>>>;

// Keyed sample lists with a bound on keys and on samples in all.
struct WindowStore {
    std::size_t max_keys = 10'000;
    std::size_t max_samples = 250'000;
    Locked<std::unordered_map<std::string, std::vector<double>>> samples;
};

struct ServiceBookkeeping {
    // Positions in an eleven-valued kind of category.
    std::set<std::uint8_t> reserved_kinds{4, 7};
    std::uint32_t reserved_kind_limit = 100;
    std::shared_ptr<UserMap> users = std::make_shared<UserMap>();
    std::shared_ptr<PairTimes> pair_times = std::make_shared<PairTimes>();
    std::shared_ptr<WindowStore> window_store = std::make_shared<WindowStore>();
    std::shared_ptr<const std::uint64_t> day_seconds = std::make_shared<const std::uint64_t>(86'400);
    std::uint64_t default_limit = 5;
    bool spare_flag = false;
};

}  // namespace hm::authz
