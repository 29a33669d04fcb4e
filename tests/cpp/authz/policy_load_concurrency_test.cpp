// Loads racing each other and racing requests: every snapshot a reader sees
// holds each policy whole (record, analysis and Cedar form together), one of
// several loads of an id wins, and (under the thread sanitizer) no data races.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cpp/authz/service_testing.hpp"

#include "core/authz/authz_service.hpp"
#include "core/storage/in_memory_policy_store.hpp"

namespace hm::authz {
namespace {

template <typename Body>
void run_threads(int count, Body body) {
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) threads.emplace_back(body, t);
    for (std::thread& thread : threads) thread.join();
}

// "prefix" followed by the numbers, joined by "-".
std::string numbered(std::string prefix, int first, std::optional<int> second = std::nullopt) {
    prefix += std::to_string(first);
    if (second) prefix.append("-").append(std::to_string(*second));
    return prefix;
}

Policy permit_for(std::string id, const std::string& user) {
    return testing::named_policy(std::move(id), "permit(principal == User::\"" + user + "\", action, resource);");
}

Result<AuthorizationResponse> ask(AuthzService& service, const std::string& user) {
    AuthorizationRequest r;
    r.principal = "User::\"" + user + "\"";
    r.action = "read";
    r.resource = "doc";
    return service.authorize(r);
}

// The in-memory store, with a hook that runs before each policy is created:
// a slow or blocked store, as a host may bring.
class HookedPolicyStore final : public storage::PolicyStore {
public:
    explicit HookedPolicyStore(std::function<void(const Policy&)> before_create)
        : before_create_(std::move(before_create)) {}

    Result<std::optional<Policy>> get_policy(std::string_view id) const override { return inner_.get_policy(id); }
    Result<std::vector<Policy>> list_policies() const override { return inner_.list_policies(); }
    Result<std::vector<Policy>> list_active_policies() const override { return inner_.list_active_policies(); }
    Result<Policy> create_policy(Policy policy) override {
        before_create_(policy);
        return inner_.create_policy(std::move(policy));
    }
    Result<Policy> update_policy(Policy policy) override { return inner_.update_policy(std::move(policy)); }
    Result<bool> delete_policy(std::string_view id) override { return inner_.delete_policy(id); }

private:
    std::function<void(const Policy&)> before_create_;
    storage::InMemoryPolicyStore inner_;
};

// A service whose store blocks the creation of `blocked_id` until released,
// with one load ("early", permitting User "early") waiting to be published.
struct BlockedLoad {
    explicit BlockedLoad(std::string blocked_id) {
        ServiceParts parts;
        parts.storage.policy_store = std::make_shared<HookedPolicyStore>([this, blocked_id](const Policy& policy) {
            if (policy.id != blocked_id) return;
            in_store.set_value();
            released.get_future().wait();
        });
        service = build_engine(std::move(parts)).value();
        EXPECT_TRUE(service->add_policy(permit_for("early", "early")));
        loader = std::thread([this, blocked_id] { EXPECT_TRUE(service->add_policy(permit_for(blocked_id, "late"))); });
        in_store.get_future().wait();
    }
    ~BlockedLoad() {
        if (!released_once) released.set_value();
        loader.join();
    }
    void release() {
        released_once = true;
        released.set_value();
    }

    std::shared_ptr<AuthzService> service;
    std::promise<void> in_store;
    std::promise<void> released;
    bool released_once = false;
    std::thread loader;
};

// Every policy of the snapshot is found under its id with its own analysis
// and Cedar form, and Cedar's set holds exactly the active ones.
void expect_whole(const policy::PolicySnapshot& loaded) {
    std::size_t active = 0;
    for (const policy::LoadedPolicyPtr& p : loaded.in_selection_order()) {
        ASSERT_EQ(loaded.find(p->record.id), p);
        EXPECT_EQ(p->analysis.policy_id, p->record.id);
        const cedar::Policy* in_set = loaded.policy_set().find(p->record.id);
        ASSERT_NE(in_set, nullptr);
        EXPECT_EQ(in_set->id().str(), p->record.id);
        ++active;
    }
    EXPECT_EQ(loaded.policy_set().size(), active);
}

TEST(PolicyLoadConcurrency, OneOfManyLoadsOfAnIdWins) {
    constexpr int kRounds = 200;
    constexpr int kLoaders = 4;
    for (int round = 0; round < kRounds; ++round) {
        ServiceParts parts;
        auto service = build_engine(parts).value();
        std::atomic<int> accepted = 0;
        run_threads(kLoaders, [&](int t) {
            auto added = service->add_policy(permit_for("shared", numbered("u", t)));
            if (added) {
                ++accepted;
                return;
            }
            EXPECT_EQ(added.error().message(),
                      "Policy syntax error: Failed to add policy to set: duplicate template or policy id `shared`");
        });
        ASSERT_EQ(accepted.load(), 1) << "round " << round;

        const auto loaded = service->loaded_policies().value();
        ASSERT_EQ(loaded->size(), 1u);
        expect_whole(*loaded);
        // The winner's text is the one Cedar evaluates and the store keeps.
        const std::string& code = loaded->find("shared")->record.code;
        EXPECT_EQ(parts.storage.policy_store->get_policy("shared").value()->code, code);
        for (int t = 0; t < kLoaders; ++t) {
            const std::string user = numbered("u", t);
            const bool winner = code.find('"' + user + '"') != std::string::npos;
            EXPECT_EQ(ask(*service, user)->decision, winner ? "Allow" : "Deny") << user;
        }
    }
}

TEST(PolicyLoadConcurrency, LoadsOfDifferentIdsWhileOthersAuthorize) {
    constexpr int kLoaders = 4;
    constexpr int kReaders = 4;
    constexpr int kPerLoader = 150;
    ServiceParts parts;
    auto service = build_engine(parts).value();
    std::atomic<int> loaders_done = 0;
    run_threads(kLoaders + kReaders, [&](int t) {
        if (t < kLoaders) {
            for (int i = 0; i < kPerLoader; ++i) {
                const std::string id = numbered("p", t, i);
                EXPECT_TRUE(service->add_policy(permit_for(id, id)));
            }
            ++loaders_done;
            return;
        }
        // A policy once seen stays: snapshots only grow here.
        std::size_t seen = 0;
        while (loaders_done.load() < kLoaders) {
            const auto loaded = service->loaded_policies().value();
            EXPECT_GE(loaded->size(), seen);
            seen = loaded->size();
            expect_whole(*loaded);
            const std::string user = numbered("p", t % kLoaders, 0);
            auto response = ask(*service, user);
            ASSERT_TRUE(response);
            // Once the user's permit is loaded, every later request is allowed.
            if (loaded->find(user) != nullptr) {
                EXPECT_EQ(response->decision, "Allow");
            }
        }
    });

    const auto loaded = service->loaded_policies().value();
    EXPECT_EQ(loaded->size(), std::size_t{kLoaders * kPerLoader});
    expect_whole(*loaded);
    EXPECT_EQ(parts.storage.policy_store->count_policies().value(), std::size_t{kLoaders * kPerLoader});
}

// The store refuses every load (the id is taken in the store, not in the
// engine), while another thread asks as the user those loads would permit: no
// request may ever be decided by a policy that never loaded.
TEST(PolicyLoadConcurrency, APolicyTheStoreRefusesIsNeverEnforced) {
    constexpr int kLoads = 2000;
    ServiceParts parts;
    auto service = build_engine(parts).value();
    storage::PolicyStore& store = *parts.storage.policy_store;
    std::atomic<bool> loading = true;
    std::atomic<int> refused = 0;
    std::atomic<int> requests = 0;
    std::atomic<int> allowed = 0;
    run_threads(2, [&](int t) {
        if (t == 0) {
            for (int i = 0; i < kLoads; ++i) {
                const std::string id = numbered("p", i % 7);
                ASSERT_TRUE(store.create_policy(testing::named_policy(id, "forbid(principal, action, resource);")));
                if (!service->add_policy(permit_for(id, "mallory"))) ++refused;
                ASSERT_TRUE(store.delete_policy(id));
            }
            loading = false;
            return;
        }
        while (loading.load() || requests.load() == 0) {
            auto response = ask(*service, "mallory");
            ASSERT_TRUE(response);
            ++requests;
            if (response->decision == "Allow") ++allowed;
        }
    });
    EXPECT_EQ(refused.load(), kLoads);
    EXPECT_GT(requests.load(), 0);
    EXPECT_EQ(allowed.load(), 0);
    EXPECT_TRUE(service->loaded_policies().value()->empty());
}

TEST(PolicyLoadConcurrency, RemovalsRaceLoadsAndReaders) {
    auto engine = policy::CedarEngine::create().value();
    constexpr int kPerThread = 100;
    run_threads(6, [&](int t) {
        for (int i = 0; i < kPerThread; ++i) {
            const std::string id = numbered("q", t % 3, i);
            if (t < 3) {
                (void)engine->add_policy(permit_for(id, id));
            } else {
                // Removing an id loaded or not.
                EXPECT_TRUE(engine->remove_policy(id));
                expect_whole(*engine->snapshot().value());
            }
        }
    });
    expect_whole(*engine->snapshot().value());
}

// A load's store write never holds up a request on another thread: the store
// here finishes its write only once such a request has returned, which never
// happens if requests wait for a lock the load holds across its commit.
TEST(PolicyLoadConcurrency, ARequestNeverWaitsForAStoreWrite) {
    BlockedLoad blocked("late");
    // Asked on a thread of their own, so that a request stuck behind the
    // write fails the test instead of hanging it.
    auto asked = std::async(std::launch::async, [&] {
        return std::pair(ask(*blocked.service, "early")->decision, ask(*blocked.service, "late")->decision);
    });
    const bool answered = asked.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(answered) << "a request waited for another thread's store write";
    blocked.release();
    // Released, the write ends and a stuck request with it; if one stays
    // stuck, the program ends here rather than waiting for ever.
    if (!answered && asked.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "a request is still stuck after the store write ended";
        std::fflush(stdout);
        std::_Exit(1);
    }
    if (answered) {
        // The load before it is seen, the one in the store not yet.
        const auto [early, late] = asked.get();
        EXPECT_EQ(early, "Allow");
        EXPECT_EQ(late, "Deny");
    }
    blocked.loader.join();
    blocked.loader = std::thread([] {});
    EXPECT_EQ(ask(*blocked.service, "late")->decision, "Allow");
}

// A thread's next request sees the load it just made, while other threads
// take snapshots and publish loads all along.
TEST(PolicyLoadConcurrency, EachLoaderSeesItsOwnLoads) {
    constexpr int kLoaders = 2;
    constexpr int kReaders = 3;
    constexpr int kPerLoader = 300;
    auto engine = policy::CedarEngine::create().value();
    std::atomic<int> loaders_done = 0;
    std::atomic<int> missed = 0;
    run_threads(kLoaders + kReaders, [&](int t) {
        if (t < kLoaders) {
            for (int i = 0; i < kPerLoader; ++i) {
                const std::string id = numbered("p", t, i);
                ASSERT_TRUE(engine->add_policy(permit_for(id, id)));
                if (engine->snapshot().value()->find(id) == nullptr) ++missed;
            }
            ++loaders_done;
            return;
        }
        while (loaders_done.load() < kLoaders) EXPECT_TRUE(engine->snapshot().has_value());
    });
    EXPECT_EQ(missed.load(), 0);
    EXPECT_EQ(engine->snapshot().value()->size(), std::size_t{kLoaders * kPerLoader});
}

// A host may fork while another thread's load waits on its store. The child
// inherits the lock that orders loads held, but a request never takes it:
// the child still decides, over the loads published or queued before.
TEST(PolicyLoadConcurrency, AChildForkedDuringALoadStillDecides) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer does not follow a multi-threaded fork";
#else
    BlockedLoad blocked("late");
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        alarm(30);  // a hang fails the child rather than the whole run
        const bool early = ask(*blocked.service, "early").value().decision == "Allow";
        const bool late = ask(*blocked.service, "late").value().decision == "Deny";
        _exit(early && late ? 0 : 1);
    }
    blocked.release();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
#endif
}

}  // namespace
}  // namespace hm::authz
