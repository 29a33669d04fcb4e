// Every allocation of a load, a publish and a removal is made to fail in
// turn. After each failure the engine is as it was before the call or as the
// call leaves it, the policy store agrees with it, and the next calls work.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/authz/authz_service.hpp"
#include "core/policy/cedar_engine.hpp"
#include "tests/cpp/allocation/failing_new.hpp"

namespace hm::authz {
namespace {

Policy permit_for(const std::string& id) {
    Policy p;
    p.id = id;
    p.name = id;
    p.code = "permit(principal == User::\"" + id + "\", action, resource);";
    return p;
}

// A service with a handle on its Cedar engine: "published" is loaded and
// published; "queued" and `more_queued` others are loaded but not yet
// published. The counts vary where the engine's tables are full, so that
// the next load has to grow them.
struct Fixture {
    explicit Fixture(int more_queued) {
        cedar = policy::CedarEngine::create().value();
        store = parts.storage.policy_store;
        service = std::make_shared<AuthzService>(cedar, parts);
        EXPECT_TRUE(service->add_policy(permit_for("published")));
        EXPECT_TRUE(cedar->snapshot().has_value());
        before = {"published", "queued"};
        EXPECT_TRUE(service->add_policy(permit_for("queued")));
        for (int i = 0; i < more_queued; ++i) {
            before.push_back("q" + std::to_string(i));
            EXPECT_TRUE(service->add_policy(permit_for(before.back())));
        }
        std::sort(before.begin(), before.end());
    }

    // `before` with `id` added, sorted.
    [[nodiscard]] std::vector<std::string> before_and(const std::string& id) const {
        std::vector<std::string> ids = before;
        ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The ids requests see, sorted; checks that the Cedar set agrees.
    [[nodiscard]] std::vector<std::string> enforced() const {
        const auto loaded = cedar->snapshot().value();
        std::vector<std::string> ids;
        for (const policy::LoadedPolicyPtr& p : loaded->in_selection_order()) {
            EXPECT_NE(loaded->policy_set().find(p->record.id), nullptr) << p->record.id;
            ids.push_back(p->record.id);
        }
        EXPECT_EQ(loaded->policy_set().size(), ids.size());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    [[nodiscard]] std::vector<std::string> stored() const {
        const std::vector<Policy> policies = store->list_policies().value();
        std::vector<std::string> ids;
        for (const Policy& p : policies) ids.push_back(p.id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    [[nodiscard]] std::string decision_for(const std::string& user) const {
        AuthorizationRequest r;
        r.principal = "User::\"" + user + "\"";
        r.action = "read";
        r.resource = "doc";
        return service->authorize(r).value().decision;
    }

    // Every id enforced decides its own user's requests, and a load and a
    // removal still work.
    void expect_working() const {
        for (const std::string& id : enforced()) EXPECT_EQ(decision_for(id), "Allow") << id;
        EXPECT_EQ(decision_for("nobody"), "Deny");
        ASSERT_TRUE(service->add_policy(permit_for("later")));
        EXPECT_EQ(decision_for("later"), "Allow");
        ASSERT_TRUE(cedar->remove_policy("later"));
        EXPECT_EQ(decision_for("later"), "Deny");
    }

    ServiceParts parts;
    std::shared_ptr<policy::CedarEngine> cedar;
    std::shared_ptr<storage::PolicyStore> store;
    std::shared_ptr<AuthzService> service;
    std::vector<std::string> before;  // the ids loaded, sorted
};

// Runs `step` on a fresh fixture with its Nth allocation failing, for N = 1,
// 2, ... until a run completes without reaching N; `check` runs after each,
// with no allocation failing. Over fixtures of several sizes.
void sweep(const std::function<void(Fixture&)>& step, const std::function<void(Fixture&)>& check,
           std::initializer_list<int> sizes = {0, 2, 14}) {
    for (const int more_queued : sizes) {
        bool failed = true;
        for (std::size_t n = 1; failed; ++n) {
            SCOPED_TRACE(std::to_string(more_queued) + " more queued, allocation " + std::to_string(n) + " fails");
            Fixture fixture(more_queued);
            testing::fail_allocation_after(n);
            try {
                step(fixture);
            } catch (const std::bad_alloc&) {
            }
            failed = testing::allocation_failed();
            testing::stop_failing_allocations();
            check(fixture);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

void load_new(Fixture& f) { (void)f.service->add_policy(permit_for("new")); }

void expect_new_whole_or_absent(Fixture& f) {
    const std::vector<std::string> ids = f.enforced();
    EXPECT_EQ(f.stored(), ids);
    if (std::find(ids.begin(), ids.end(), "new") == ids.end()) {
        EXPECT_EQ(ids, f.before);
        // The id is free again.
        ASSERT_TRUE(f.service->add_policy(permit_for("new")));
    } else {
        EXPECT_EQ(ids, f.before_and("new"));
        EXPECT_FALSE(f.service->add_policy(permit_for("new")));
    }
    f.expect_working();
}

TEST(AllocationFailure, ALoadIsWholeOrAbsent) { sweep(load_new, expect_new_whole_or_absent); }

// The fixture's first load makes room for 16 queued loads, its publish keeps
// that room, and 16 loads fill it: this load grows the queue, and each of its
// allocations, the growth among them, fails in turn.
TEST(AllocationFailure, ALoadThatGrowsAFullQueueIsWholeOrAbsent) {
    sweep(load_new, expect_new_whole_or_absent, {15});
}

// A publish may land inside a load, between the room it makes in the queue
// and its queueing: here the load's commit takes a snapshot, as a request on
// another thread may. The room stays, so nothing allocates after the commit
// (the allocation after it would fail) and the store and the engine agree.
TEST(AllocationFailure, APublishDuringACommitKeepsTheLoadsRoom) {
    for (const int more_queued : {0, 14}) {
        SCOPED_TRACE(std::to_string(more_queued) + " more queued");
        Fixture f(more_queued);
        const Policy added = permit_for("new");
        const auto commit = [&]() -> Result<void> {
            if (auto stored = f.store->create_policy(added); !stored) return std::unexpected(std::move(stored.error()));
            // The fixture left loads queued, so this publishes and empties the queue.
            EXPECT_NE(f.cedar->snapshot().value()->find("queued"), nullptr);
            testing::fail_allocation_after(1);
            return {};
        };
        Result<void> loaded;
        bool threw = false;
        try {
            loaded = f.cedar->add_policy(added, commit);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        const bool allocated_after_commit = testing::allocation_failed();
        testing::stop_failing_allocations();
        EXPECT_FALSE(allocated_after_commit);
        EXPECT_FALSE(threw);
        EXPECT_TRUE(loaded);
        EXPECT_EQ(f.enforced(), f.stored());
        EXPECT_EQ(f.enforced(), f.before_and("new"));
        f.expect_working();
    }
}

TEST(AllocationFailure, APublishLeavesTheQueueToTheNextRequest) {
    sweep([](Fixture& f) { (void)f.decision_for("queued"); },
          [](Fixture& f) {
              EXPECT_EQ(f.enforced(), f.before);
              EXPECT_EQ(f.decision_for("queued"), "Allow");
              f.expect_working();
          });
}

TEST(AllocationFailure, ARemovalIsWholeOrAbsent) {
    for (const std::string removed : {"published", "queued"}) {
        SCOPED_TRACE(removed);
        sweep([&](Fixture& f) { (void)f.cedar->remove_policy(removed); },
              [&](Fixture& f) {
                  const std::vector<std::string> ids = f.enforced();
                  if (ids == f.before) {
                      EXPECT_EQ(f.decision_for(removed), "Allow");
                      ASSERT_TRUE(f.cedar->remove_policy(removed));
                  }
                  EXPECT_EQ(f.enforced().size(), f.before.size() - 1);
                  EXPECT_EQ(f.decision_for(removed), "Deny");
                  // The id loads again (the store still holds it: the engine
                  // alone is asked here).
                  ASSERT_TRUE(f.cedar->add_policy(permit_for(removed)));
                  EXPECT_EQ(f.enforced(), f.before);
                  f.expect_working();
              });
    }
}

}  // namespace
}  // namespace hm::authz
