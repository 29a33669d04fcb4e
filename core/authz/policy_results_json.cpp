/*
 * Builds the two policy lists of an answer as deferred JSON sources. Each source holds the shared
 * evaluation, which keeps the snapshot and its borrowed fragments alive, and writes its array only
 * when the answer is written. One source lists the ids of the evaluated prefix; the other lists
 * every result object, including any that enforcement appended.
 */
#include "core/authz/policy_results_json.hpp"

#include <span>

#include "core/json/write.hpp"

namespace hm::authz {
namespace {

using Part = policy::FragmentsView::Part;

// Appends `items` as a JSON array, each by `write_item`, fetching fragments ahead.
template <typename WriteItem>
void write_array(std::span<const PolicyResult> items, std::string& out, WriteItem write_item) {
    out.push_back('[');
    for (std::size_t i = 0; i < items.size(); ++i) {
        fetch_ahead(items, i);
        if (i != 0) out.push_back(',');
        write_item(items[i], out);
    }
    out.push_back(']');
}

// Room for what a result writes besides its fragments.
constexpr std::size_t kResultBytes = 160;
// Size hints only reserve buffer room: two bytes for the brackets plus a fixed guess per item, so
// 10 ids give 2 + 10 × 24 = 242 bytes.
constexpr std::size_t kIdBytes = 24;

class PoliciesEvaluated final : public json::JsonSource {
public:
    explicit PoliciesEvaluated(std::shared_ptr<const EvaluatedPolicies> evaluated)
        : evaluated_(std::move(evaluated)) {}

    void write(std::string& out) const override {
        write_array(evaluated_->evaluation.evaluated(), out, [](const PolicyResult& result, std::string& text) {
            // The id fragment already holds its quotes; an unknown id is escaped and quoted here
            // instead.
            if (!result.fragments.empty()) text.append(result.fragments.part(Part::QuotedId));
            else json::write_string(result.unknown_id, text);
        });
    }

    [[nodiscard]] std::size_t size_hint() const override {
        return 2 + evaluated_->evaluation.evaluated_count * kIdBytes;
    }

private:
    // Shared with the answer, so the results and the snapshot outlive the deferred write.
    std::shared_ptr<const EvaluatedPolicies> evaluated_;
};

class PolicyResults final : public json::JsonSource {
public:
    explicit PolicyResults(std::shared_ptr<const EvaluatedPolicies> evaluated) : evaluated_(std::move(evaluated)) {}

    void write(std::string& out) const override {
        write_array(evaluated_->evaluation.results, out,
                    [](const PolicyResult& result, std::string& text) { result.write_json(text); });
    }

    [[nodiscard]] std::size_t size_hint() const override {
        return 2 + evaluated_->evaluation.results.size() * kResultBytes;
    }

private:
    std::shared_ptr<const EvaluatedPolicies> evaluated_;
};

}  // namespace

json::Value policies_evaluated_json(std::shared_ptr<const EvaluatedPolicies> evaluated) {
    return json::WrittenJson{std::make_shared<const PoliciesEvaluated>(std::move(evaluated))};
}

json::Value policy_results_json(std::shared_ptr<const EvaluatedPolicies> evaluated) {
    return json::WrittenJson{std::make_shared<const PolicyResults>(std::move(evaluated))};
}

}  // namespace hm::authz
