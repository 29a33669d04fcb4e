#include "core/authz/policy_results_json.hpp"

#include <span>

#include "core/json/write.hpp"

namespace hm::authz {
namespace {

using Part = policy::FragmentsView::Part;

// Room for what a result writes besides its fragments.
constexpr std::size_t kResultBytes = 160;
constexpr std::size_t kIdBytes = 24;

class PoliciesEvaluated final : public json::JsonSource {
public:
    explicit PoliciesEvaluated(std::shared_ptr<const EvaluatedPolicies> evaluated)
        : evaluated_(std::move(evaluated)) {}

    void write(std::string& out) const override {
        out.push_back('[');
        bool first = true;
        for (const PolicyResult& result : evaluated_->evaluation.evaluated()) {
            if (!first) out.push_back(',');
            first = false;
            if (!result.fragments.empty()) out.append(result.fragments.part(Part::QuotedId));
            else json::write_string(result.unknown_id, out);
        }
        out.push_back(']');
    }

    [[nodiscard]] std::size_t size_hint() const override {
        return 2 + evaluated_->evaluation.evaluated_count * kIdBytes;
    }

private:
    std::shared_ptr<const EvaluatedPolicies> evaluated_;
};

class PolicyResults final : public json::JsonSource {
public:
    explicit PolicyResults(std::shared_ptr<const EvaluatedPolicies> evaluated) : evaluated_(std::move(evaluated)) {}

    void write(std::string& out) const override {
        out.push_back('[');
        bool first = true;
        for (const PolicyResult& result : evaluated_->evaluation.results) {
            if (!first) out.push_back(',');
            first = false;
            result.write_json(out);
        }
        out.push_back(']');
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
