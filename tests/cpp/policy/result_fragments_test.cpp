/*
 * Tests ResultFragments, which renders JSON pieces for one policy's result from its record and
 * analysis. Its parts are the raw id, the id as a JSON string, the head of the result object up to
 * "applicable":, and the effect and obligations members, each starting with a comma.
 */
#include "core/policy/result_fragments.hpp"

#include <gtest/gtest.h>

#include <string>

namespace hm::policy {
namespace {

using Part = FragmentsView::Part;

struct Written {
    std::string id, quoted_id, head, effect, obligations;
    friend bool operator==(const Written&, const Written&) = default;
};

// Each part is copied into a string while fragments is still alive, since view() is taken from it.
Written parts_of(const Policy& record, const PolicyAnalysis& analysis) {
    const ResultFragments fragments(record, analysis);
    const FragmentsView view = fragments.view();
    return {std::string(view.part(Part::Id)), std::string(view.part(Part::QuotedId)),
            std::string(view.part(Part::Head)), std::string(view.part(Part::Effect)),
            std::string(view.part(Part::Obligations))};
}

// Quotes and newlines are escaped once in the quoted parts, while Id stays raw. A missing effect
// or obligation gives an empty part, and an unnamed policy gives an empty name.
TEST(ResultFragments, EscapedOnceAndEmptyWhenAbsent) {
    Policy record;
    record.id = "p\"1";
    record.name = "say\n\"hi\"";
    PolicyAnalysis plain;
    PolicyAnalysis annotated;
    annotated.enforcement_effect = EnforcementEffect::SeverSubtree;
    Obligations obligations;
    obligations.redact = {"ssn"};
    obligations.max_items = 3;
    annotated.obligations = obligations;

    const std::string head = R"({"policy_id":"p\"1","policy_name":"say\n\"hi\"","applicable":)";
    EXPECT_EQ(parts_of(record, plain), (Written{"p\"1", R"("p\"1")", head, "", ""}));
    EXPECT_EQ(parts_of(record, annotated), (Written{"p\"1", R"("p\"1")", head, R"(,"enforcement_effect":"sever_subtree")",
                                                    R"(,"obligations":{"redact":["ssn"],"max_items":3})"}));
    Policy unnamed;
    EXPECT_EQ(parts_of(unnamed, plain), (Written{"", R"("")", R"({"policy_id":"","policy_name":"","applicable":)", "", ""}));
}

}  // namespace
}  // namespace hm::policy
