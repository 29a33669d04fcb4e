// Arbitrary bytes as an authorization request, through the whole road of an
// engine with a few policies loaded: the reader refuses, the service refuses
// or a response is written; nothing may crash or leak.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/authz/authz_service.hpp"
#include "core/models/authorization_json.hpp"

namespace {

hm::authz::AuthzService& service() {
    static const std::shared_ptr<hm::authz::AuthzService> instance = [] {
        auto built = hm::authz::build_engine().value();
        const char* codes[] = {
            "permit(principal, action, resource) when { context.level > 2 };",
            R"(@enforcement_effect("observe") forbid(principal is Agent, action, resource);)",
            R"(@obligate_redact("ssn") permit(principal == User::"u1", action, resource);)",
            R"(@enforcement_effect("sever_subtree") forbid(principal, action == Action::"kill", resource);)",
        };
        int n = 0;
        for (const char* code : codes) {
            hm::Policy p;
            p.id = "p" + std::to_string(n++);
            p.name = p.id;
            p.code = code;
            p.active = true;
            (void)built->add_policy(p);
        }
        return built;
    }();
    return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto request = hm::read_authorization_request(text);
    if (!request) return 0;
    auto response = service().authorize(*request);
    if (response) (void)hm::to_json_text(*response);
    return 0;
}
