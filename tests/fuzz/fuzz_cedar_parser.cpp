// Parses arbitrary bytes as a Cedar policy set; whatever parses is also
// authorized once, so the evaluator sees every tree the parser accepts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cedar/authorizer.hpp"
#include "cedar/policy_set.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto policies = cedar::PolicySet::parse(text);
    if (!policies) {
        (void)policies.error().to_string();
        return 0;
    }
    static const cedar::Entities entities;
    const cedar::Request request{
        {cedar::EntityType::from_checked("User"), "alice"},
        {cedar::EntityType::from_checked("Action"), "view"},
        {cedar::EntityType::from_checked("Photo"), "p"},
        cedar::Record::from({{"n", cedar::Value(1)}, {"s", cedar::Value("x")}}),
    };
    (void)cedar::authorize(*policies, request, entities);
    return 0;
}
