#include "core/policy/loaded_ids.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace hm::policy {
namespace {

// A step is "+id" (load id) or "-id" (remove id, loaded or not).
struct Case {
    std::string name;
    std::vector<std::string> steps;
};

std::string numbered(int i) { return "p" + std::to_string(i); }

// `count` ids loaded, then removed in the order `removal` gives, then the
// first three removed loaded again: the removals move the last id into many
// gaps.
Case loaded_then_removed(std::string name, int count, const std::vector<int>& removal) {
    Case c{std::move(name), {}};
    for (int i = 0; i < count; ++i) c.steps.push_back("+" + numbered(i));
    for (const int i : removal) c.steps.push_back("-" + numbered(i));
    for (std::size_t k = 0; k < 3 && k < removal.size(); ++k) c.steps.push_back("+" + numbered(removal[k]));
    return c;
}

std::vector<int> range(int from, int to, int step) {
    std::vector<int> out;
    for (int i = from; step > 0 ? i < to : i > to; i += step) out.push_back(i);
    return out;
}

std::vector<Case> cases() {
    std::vector<Case> all = {
        {"the id moved into a gap stays found", {"+a", "+b", "-a", "+c", "-b", "+b"}},
        {"removing the last id moves nothing", {"+a", "+b", "-b", "+c", "-a", "-c", "+a"}},
        {"removing an id not loaded does nothing", {"-a", "+a", "-b", "-a", "-a", "+b"}},
        {"an id loads again after its removal", {"+a", "-a", "+a", "-a", "+a", "+b", "-a", "+a"}},
        {"ids that share a prefix", {"+x", "+xx", "+", "-x", "+xxx", "-", "-xx", "+x", "+"}},
    };
    std::vector<int> interleaved = range(0, 40, 2);
    for (const int odd : range(1, 40, 2)) interleaved.push_back(odd);
    all.push_back(loaded_then_removed("forty removed first to last", 40, range(0, 40, 1)));
    all.push_back(loaded_then_removed("forty removed last to first", 40, range(39, -1, -1)));
    all.push_back(loaded_then_removed("forty removed even ones first", 40, interleaved));
    all.push_back(loaded_then_removed("forty with half removed", 40, range(0, 40, 2)));
    return all;
}

// After every step, each id the case names and a few it never names are
// contained exactly when the model holds them.
TEST(LoadedIds, AgreesWithASetOverLoadsAndRemovals) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::set<std::string, std::less<>> asked = {"never", "p", "aa", "p400"};
        for (const std::string& step : c.steps) asked.insert(step.substr(1));

        LoadedIds ids;
        std::set<std::string, std::less<>> model;
        // The ids' own texts, alive while ids holds views of them; a new copy
        // per load, so a removal finds the id by its text alone.
        std::deque<std::string> texts;
        for (std::size_t at = 0; at < c.steps.size(); ++at) {
            const std::string& step = c.steps[at];
            SCOPED_TRACE("after step " + std::to_string(at) + ": " + step);
            const std::string id = step.substr(1);
            if (step[0] == '+') {
                ASSERT_FALSE(model.contains(id)) << "the case loads a loaded id";
                ids.reserve_one();
                ids.add(texts.emplace_back(id));
                model.insert(id);
            } else {
                ids.remove(id);
                model.erase(id);
            }
            for (const std::string& one : asked) EXPECT_EQ(ids.contains(one), model.contains(one)) << '"' << one << '"';
        }
    }
}

}  // namespace
}  // namespace hm::policy
