/*
 * Tests how two settings are read from optional text: unattributed_run_mode and
 * run_ends_ready_grace. With no text, they give Observe and 60 seconds.
 */
#include "core/authz/settings.hpp"

#include <gtest/gtest.h>

namespace hm::authz {
namespace {

// Only the word enforce gives Enforce, in any letter case and with surrounding whitespace trimmed,
// including the non-ASCII whitespace in the third case. Any other text, even an empty one, gives
// Observe.
TEST(Settings, UnattributedRunMode) {
    EXPECT_EQ(unattributed_run_mode(std::nullopt), UnattributedRunMode::Observe);
    for (const char* value : {"enforce", " EnForce\t", "\u00a0ENFORCE\u3000"})
        EXPECT_EQ(unattributed_run_mode(value), UnattributedRunMode::Enforce) << value;
    for (const char* value : {"enforced", "on", "", "observe", "en force", "\u0130nforce"})
        EXPECT_EQ(unattributed_run_mode(value), UnattributedRunMode::Observe) << value;
}

// Whole seconds from 0 to 600 are accepted, with surrounding spaces, one optional plus sign and
// any number of leading zeros. For example, 007 gives 7, and the 28-digit padded text gives 600.
// The value 601, negatives, fractions, exponents, a bare or doubled sign, and numbers too large to
// read all fall back to 60.
TEST(Settings, RunEndsReadyGrace) {
    EXPECT_EQ(run_ends_ready_grace(std::nullopt).count(), 60);
    const std::pair<const char*, long> cases[] = {
        {"0", 0},     {"+15", 15},   {" 600 ", 600}, {"007", 7},      {"601", 60},
        {"-1", 60},   {"1.5", 60},   {"1e2", 60},    {"+", 60},       {"++5", 60},
        {"", 60},     {"18446744073709551616", 60},  {"99999999999999999999999", 60}, {"0000000000000000000000000600", 600},
    };
    for (const auto& [value, seconds] : cases) EXPECT_EQ(run_ends_ready_grace(value).count(), seconds) << value;
}

}  // namespace
}  // namespace hm::authz
