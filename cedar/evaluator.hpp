// Evaluates policies and expressions for one request against an entity
// store. Errors are per expression: the caller decides what they mean.
#pragma once

#include <expected>

#include "cedar/ast.hpp"
#include "cedar/entities.hpp"
#include "cedar/error.hpp"
#include "cedar/policy.hpp"
#include "cedar/request.hpp"
#include "cedar/value.hpp"

namespace cedar {

class Evaluator {
public:
    // Both must outlive the evaluator.
    Evaluator(const Request& request, const Entities& entities);

    // Scope and every condition hold. An error means the policy is not
    // satisfied and is reported by the authorizer.
    [[nodiscard]] std::expected<bool, EvalError> satisfied(const Policy& policy) const;

    [[nodiscard]] std::expected<Value, EvalError> evaluate(const Expr& expr) const;

private:
    [[nodiscard]] bool scope_matches(const Policy& policy) const;
    [[nodiscard]] std::expected<Value, EvalError> binary(const Expr& expr) const;
    [[nodiscard]] std::expected<Value, EvalError> in(const Value& lhs, const Value& rhs) const;
    [[nodiscard]] std::expected<Value, EvalError> get_attr(const Value& target, const std::string& name) const;
    [[nodiscard]] std::expected<Value, EvalError> has_attr(const Value& target, const std::string& name) const;

    const Request& request_;
    const Entities& entities_;
    Value principal_;
    Value action_;
    Value resource_;
    Value context_;
};

}  // namespace cedar
