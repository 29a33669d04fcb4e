// Cedar parse throughput and authorization latency for policy sets of 10,
// 100 and 1000 policies. A plain timing program: prints one line per case.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cedar/authorizer.hpp"
#include "cedar/extension_types.hpp"
#include "cedar/policy_set.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A mix of the shapes policies take in practice: scope-only, attribute
// checks, hierarchy tests, string patterns and set operations.
std::string policy_text(int i) {
    const std::string n = std::to_string(i);
    switch (i % 5) {
        case 0:
            return "permit(principal == User::\"u" + n + "\", action == Action::\"read\", resource);\n";
        case 1:
            // For i = 1 this names group g1 and level 1. The request's user u1 has g1 as a parent,
            // owns d1 and sends level 3, so this is a policy the request can satisfy.
            return "permit(principal in Group::\"g" + std::to_string(i % 10) +
                   "\", action in [Action::\"read\", Action::\"write\"], resource is Doc)\n"
                   "when { resource.owner == principal && context.level >= " + std::to_string(i % 7) + " };\n";
        case 2:
            // Scoped to the delete action, so the read request never matches it.
            return "@advice(\"deny " + n + "\")\nforbid(principal, action == Action::\"delete\", resource)\n"
                   "unless { principal has admin && principal.admin };\n";
        case 3:
            // Only i % 20 == 3 puts the scope on folder f3, d1's parent. The request's tags
            // contain "shared", so the containsAny operand holds for all of these.
            return "permit(principal, action, resource in Folder::\"f" + std::to_string(i % 20) +
                   "\")\nwhen { context.path like \"/docs/*/" + n + "*\" || context.tags.containsAny([\"t" + n +
                   "\", \"shared\"]) };\n";
        default:
            return "permit(principal is User, action, resource)\nwhen { context.ip.isInRange(ip(\"10." +
                   std::to_string(i % 250) + ".0.0/16\")) && resource.size < 1000 + " + n + " };\n";
    }
}

cedar::EntityUid uid(const char* type, std::string id) {
    return cedar::EntityUid{cedar::EntityType::from_checked(type), std::move(id)};
}

// Ten groups and twenty folders cover every group and folder id policy_text can name (i % 10 and i
// % 20). u1 and d1 carry the attributes and parents the conditions read.
cedar::Entities make_entities() {
    std::vector<cedar::Entity> list;
    for (int g = 0; g < 10; ++g) list.push_back({uid("Group", "g" + std::to_string(g)), {}, {}, {}});
    for (int f = 0; f < 20; ++f) list.push_back({uid("Folder", "f" + std::to_string(f)), {}, {}, {}});
    list.push_back({uid("User", "u1"),
                    cedar::Record::from({{"admin", cedar::Value(false)}, {"name", cedar::Value("alice")}}),
                    {uid("Group", "g1"), uid("Group", "g3")},
                    {}});
    list.push_back({uid("Doc", "d1"),
                    cedar::Record::from({{"owner", cedar::Value(uid("User", "u1"))}, {"size", cedar::Value(512)}}),
                    {uid("Folder", "f3")},
                    {}});
    for (const char* a : {"read", "write", "delete"}) list.push_back({uid("Action", a), {}, {}, {}});
    auto e = cedar::Entities::create(std::move(list));
    // A failed create falls back to an empty collection instead of stopping the benchmark.
    return e ? std::move(*e) : cedar::Entities{};
}

}  // namespace

int main() {
    const auto entities = make_entities();
    const auto client_ip = cedar::ext::IpAddr::parse("10.1.2.3");
    if (!client_ip) return 1;
    const cedar::Request request{
        uid("User", "u1"), uid("Action", "read"), uid("Doc", "d1"),
        cedar::Record::from({
            {"level", cedar::Value(3)},
            {"path", cedar::Value("/docs/a/17.txt")},
            {"tags", cedar::Value(cedar::Set::from({cedar::Value("shared"), cedar::Value("x")}))},
            {"ip", cedar::make_value(*client_ip)},
        })};
    for (int count : {10, 100, 1000}) {
        std::string text;
        for (int i = 0; i < count; ++i) text += policy_text(i);

        // Parse throughput: repeat until about half a second has passed.
        int parses = 0;
        auto start = Clock::now();
        std::chrono::duration<double> spent{};
        std::size_t parsed = 0;
        // spent starts at zero, so the body runs at least once and parses is never zero in the
        // division below.
        while (spent.count() < 0.5) {
            auto set = cedar::PolicySet::parse(text);
            if (!set) {
                std::fprintf(stderr, "parse failed: %s\n", set.error().to_string().c_str());
                return 1;
            }
            parsed = set->size();
            ++parses;
            spent = Clock::now() - start;
        }
        const double parse_s = spent.count() / parses;

        // One more parse keeps a set for the authorization loop. The same text parsed without
        // error above, which the dereferences below rely on.
        auto set = cedar::PolicySet::parse(text);

        int runs = 0;
        std::size_t allowed = 0;
        start = Clock::now();
        spent = {};
        while (spent.count() < 0.5) {
            auto response = cedar::authorize(*set, request, entities);
            allowed += response.decision == cedar::Decision::Allow;
            ++runs;
            spent = Clock::now() - start;
        }
        const double authz_us = spent.count() / runs * 1e6;
        // The error count comes from one extra authorize call made after timing, so it does not
        // affect the measured latency.
        std::printf("%5d policies: parse %8.3f ms (%8.0f policies/s, %6.1f MB/s); authorize %9.2f us/request"
                    " (%zu of %d allowed, %zu errors)\n",
                    count, parse_s * 1e3, parsed / parse_s, text.size() / parse_s / 1e6, authz_us, allowed, runs,
                    cedar::authorize(*set, request, entities).errors.size());
    }
    return 0;
}
