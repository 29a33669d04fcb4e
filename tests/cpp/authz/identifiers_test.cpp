// The ids the road makes up when a request brings none, and the request's own
// ids winning over them.
#include "core/authz/identifiers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/json/uuid.hpp"

namespace hm::authz {
namespace {

// `id` is `prefix` and a lower-case version-4 UUID text.
void expect_prefixed_v4(const std::string& id, std::string_view prefix) {
    ASSERT_TRUE(id.starts_with(prefix)) << id;
    const std::string_view text = std::string_view(id).substr(prefix.size());
    auto uuid = Uuid::parse(text);
    ASSERT_TRUE(uuid && text.size() == Uuid::kTextSize) << id;
    EXPECT_EQ(uuid->to_string(), text);
    EXPECT_EQ(text[14], '4') << id;
}

TEST(Identifiers, DefaultsAreFreshPrefixedUuids) {
    const std::string request_id = *default_request_id();
    const std::string execution_id = *default_execution_id();
    expect_prefixed_v4(request_id, "");
    expect_prefixed_v4(execution_id, "exec_");
    EXPECT_NE(request_id, *default_request_id());
    EXPECT_NE(execution_id, *default_execution_id());
}

TEST(Identifiers, TheRequestsOwnIdsWin) {
    AuthorizationRequest request;
    expect_prefixed_v4(*response_request_id(request), "");
    expect_prefixed_v4(*request_execution_id(request), "exec_");
    request.request_id = "r-1";
    request.execution_id = "e-1";
    EXPECT_EQ(*response_request_id(request), "r-1");
    EXPECT_EQ(*request_execution_id(request), "e-1");
}

}  // namespace
}  // namespace hm::authz
