/*
 * Evaluates policy scopes and condition expressions for one request against one entity store.
 * satisfied checks the scope through scope_matches, then runs each condition through evaluate,
 * which recurses over the expression tree and hands binary operators to binary, and `in`,
 * attribute reads and attribute tests to in, get_attr and has_attr. Every step yields either a
 * Value or an EvalError, and the first error met stops evaluation and is passed up unchanged.
 * Entities absent from the store make attribute and tag reads fail, while has tests on them answer
 * false.
 */
#include "cedar/evaluator.hpp"

#include <vector>

#include "cedar/extension_registry.hpp"
#include "cedar/type_error.hpp"

namespace cedar {

namespace {

using Result = std::expected<Value, EvalError>;

// Expected-type texts passed to type_error when an operand must be a record or an entity, or an
// entity alone.
constexpr std::string_view entity_or_record = "one of [record, (entity of type `any_entity_type`)]";
constexpr std::string_view any_entity = "(entity of type `any_entity_type`)";

EvalError missing_entity(const EntityUid& uid) {
    return EvalError{"entity `" + uid.to_string() + "` does not exist"};
}

// Adding 9223372036854775807 and 1 gives "integer overflow while attempting to add the values
// `9223372036854775807` and `1`".
EvalError overflow(std::string_view action, std::int64_t a, std::int64_t b) {
    return EvalError{"integer overflow while attempting to " + std::string(action) + " the values `" +
                     std::to_string(a) + "` and `" + std::to_string(b) + "`"};
}

// A condition or logical operand can fail in two ways: an evaluation error passes through as is,
// and a non-boolean value becomes a type error naming bool.
std::expected<bool, EvalError> as_bool(const Result& r) {
    if (!r) return std::unexpected(r.error());
    if (!r->is_bool()) return std::unexpected(type_error("bool", *r));
    return r->as_bool();
}

}  // namespace

// The request's principal, action, resource and context are turned into Values once here, so each
// variable reference returns a stored Value.
Evaluator::Evaluator(const Request& request, const Entities& entities)
    : request_(request), entities_(entities), principal_(request.principal), action_(request.action),
      resource_(request.resource), context_(request.context) {}

// Checks principal, action and resource in that order and returns at the first mismatch. Scope
// checks never raise errors, and since is_in is reflexive, an `in` test whose target is absent
// from the store still holds when the two uids are equal.
bool Evaluator::scope_matches(const Policy& policy) const {
    auto entity_ok = [&](const EntityConstraint& c, const EntityUid& uid) {
        switch (c.kind) {
            case EntityConstraint::Kind::Any: return true;
            case EntityConstraint::Kind::Eq: return uid == c.entity;
            case EntityConstraint::Kind::In: return entities_.is_in(uid, c.entity);
            case EntityConstraint::Kind::Is: return uid.type == c.entity_type;
            case EntityConstraint::Kind::IsIn: return uid.type == c.entity_type && entities_.is_in(uid, c.entity);
        }
        // A kind outside the listed enumerators matches nothing.
        return false;
    };
    if (!entity_ok(policy.principal(), request_.principal)) return false;
    const ActionConstraint& a = policy.action();
    switch (a.kind) {
        case ActionConstraint::Kind::Any: break;
        case ActionConstraint::Kind::Eq:
            if (request_.action != a.entities.front()) return false;
            break;
        // Holds when the request's action is in any one of the listed entities; `action in [A, B]`
        // holds for an action whose ancestors include B only.
        case ActionConstraint::Kind::In: {
            bool any = false;
            for (const auto& e : a.entities)
                if (entities_.is_in(request_.action, e)) {
                    any = true;
                    break;
                }
            if (!any) return false;
            break;
        }
    }
    return entity_ok(policy.resource(), request_.resource);
}

// A when condition must evaluate to true and an unless condition to false. For an unless condition
// whose value is true, is_when is false, so the two differ and the policy is not satisfied.
// Conditions run in order, and an error in one skips the rest.
std::expected<bool, EvalError> Evaluator::satisfied(const Policy& policy) const {
    if (!scope_matches(policy)) return false;
    for (const auto& c : policy.conditions()) {
        auto v = as_bool(evaluate(c.expr));
        if (!v) return v;
        if (*v != c.is_when) return false;
    }
    return true;
}

Result Evaluator::evaluate(const Expr& e) const {
    switch (e.kind) {
        case ExprKind::Literal: return e.literal;
        case ExprKind::Variable:
            switch (e.var) {
                case Var::Principal: return principal_;
                case Var::Action: return action_;
                case Var::Resource: return resource_;
                case Var::Context: return context_;
            }
            // Reached only for a Var outside the listed enumerators.
            return context_;
        case ExprKind::If: {
            auto c = as_bool(evaluate(e.children[0]));
            if (!c) return std::unexpected(c.error());
            // Only the chosen branch is evaluated, so an error in the other branch never surfaces.
            return evaluate(e.children[*c ? 1 : 2]);
        }
        case ExprKind::And:
        case ExprKind::Or: {
            // And and Or share one loop in which stop_on is the deciding value. For `false ||
            // true` the second operand equals stop_on (true), and true is returned. For an And
            // whose operands are all true, the loop ends and !false, that is true, is returned.
            // Operands after the deciding one are not evaluated, so a non-boolean there raises no
            // type error.
            const bool stop_on = e.kind == ExprKind::Or;
            for (const auto& c : e.children) {
                auto v = as_bool(evaluate(c));
                if (!v) return std::unexpected(v.error());
                if (*v == stop_on) return Value(stop_on);
            }
            return Value(!stop_on);
        }
        case ExprKind::Not: {
            auto v = as_bool(evaluate(e.children[0]));
            if (!v) return std::unexpected(v.error());
            return Value(!*v);
        }
        case ExprKind::Neg: {
            auto v = evaluate(e.children[0]);
            if (!v) return v;
            if (!v->is_long()) return std::unexpected(type_error("long", *v));
            std::int64_t out;
            // Negation overflows only for the least int64 value, whose positive counterpart does
            // not fit.
            if (__builtin_sub_overflow(std::int64_t{0}, v->as_long(), &out))
                return std::unexpected(EvalError{"integer overflow while attempting to negate the value `" +
                                                 std::to_string(v->as_long()) + "`"});
            return Value(out);
        }
        case ExprKind::Binary: return binary(e);
        case ExprKind::IsEmpty: {
            auto v = evaluate(e.children[0]);
            if (!v) return v;
            if (!v->is_set()) return std::unexpected(type_error("set", *v));
            return Value(v->as_set().empty());
        }
        case ExprKind::GetAttr: {
            auto v = evaluate(e.children[0]);
            if (!v) return v;
            return get_attr(*v, *e.name);
        }
        case ExprKind::HasAttr: {
            auto v = evaluate(e.children[0]);
            if (!v) return v;
            return has_attr(*v, *e.name);
        }
        case ExprKind::Like: {
            auto v = evaluate(e.children[0]);
            if (!v) return v;
            if (!v->is_string()) return std::unexpected(type_error("string", *v));
            return Value(e.pattern->matches(v->as_string()));
        }
        case ExprKind::Is: {
            auto v = evaluate(e.children[0]);
            if (!v) return v;
            if (!v->is_entity()) return std::unexpected(type_error(any_entity, *v));
            // Only the reference's type is compared, so the entity need not exist in the store.
            return Value(v->as_entity().type == e.entity_type);
        }
        case ExprKind::SetLit: {
            std::vector<Value> items;
            items.reserve(e.children.size());
            for (const auto& c : e.children) {
                auto v = evaluate(c);
                if (!v) return v;
                items.push_back(std::move(*v));
            }
            return Value(Set::from(std::move(items)));
        }
        case ExprKind::RecordLit: {
            std::vector<Field> fields;
            fields.reserve(e.children.size());
            for (std::size_t i = 0; i < e.children.size(); ++i) {
                auto v = evaluate(e.children[i]);
                if (!v) return v;
                // The i-th key names the value of the i-th child.
                fields.emplace_back(e.keys[i], std::move(*v));
            }
            return Value(Record::from(std::move(fields)));
        }
        case ExprKind::ExtCall: {
            std::vector<Value> args;
            args.reserve(e.children.size());
            for (const auto& c : e.children) {
                auto v = evaluate(c);
                if (!v) return v;
                args.push_back(std::move(*v));
            }
            // Arguments are evaluated before the call, so an argument's error is reported instead
            // of anything the function would return.
            return e.function->call(args);
        }
    }
    return std::unexpected(EvalError{"unknown expression"});
}

// Both operands are evaluated, left first, before the operator is examined. Binary operators
// therefore never short-circuit, and a left-hand error hides any right-hand one.
Result Evaluator::binary(const Expr& e) const {
    auto lhs = evaluate(e.children[0]);
    if (!lhs) return lhs;
    auto rhs = evaluate(e.children[1]);
    if (!rhs) return rhs;
    const Value& a = *lhs;
    const Value& b = *rhs;
    switch (e.op) {
        // Equality never fails: values of different kinds are simply unequal.
        case BinaryOp::Eq: return Value(a == b);
        case BinaryOp::NotEq: return Value(!(a == b));
        case BinaryOp::Lt:
        case BinaryOp::Le:
        case BinaryOp::Gt:
        case BinaryOp::Ge: {
            std::strong_ordering order = std::strong_ordering::equal;
            constexpr std::string_view comparable = "one of [long, datetime, duration]";
            if (a.is_long()) {
                if (!b.is_long()) return std::unexpected(type_error("long", b));
                order = a.as_long() <=> b.as_long();
            } else if (a.is_extension() && a.as_extension().compare(a.as_extension())) {
                if (!b.is_extension() || b.type_name() != a.type_name())
                    return std::unexpected(type_error(a.type_name(), b));
                order = *a.as_extension().compare(b.as_extension());
            } else {
                // Any other left operand, strings included, is a type error naming the comparable
                // kinds.
                return std::unexpected(type_error(comparable, a));
            }
            switch (e.op) {
                case BinaryOp::Lt: return Value(order < 0);
                case BinaryOp::Le: return Value(order <= 0);
                case BinaryOp::Gt: return Value(order > 0);
                default: return Value(order >= 0);
            }
        }
        case BinaryOp::In: return in(a, b);
        case BinaryOp::Add:
        case BinaryOp::Sub:
        case BinaryOp::Mul: {
            if (!a.is_long()) return std::unexpected(type_error("long", a));
            if (!b.is_long()) return std::unexpected(type_error("long", b));
            // The overflow builtins report a result outside int64, which becomes an error naming
            // the operation and both operands instead of a wrapped value.
            std::int64_t x = a.as_long(), y = b.as_long(), out;
            if (e.op == BinaryOp::Add) {
                if (__builtin_add_overflow(x, y, &out)) return std::unexpected(overflow("add", x, y));
            } else if (e.op == BinaryOp::Sub) {
                if (__builtin_sub_overflow(x, y, &out)) return std::unexpected(overflow("subtract", x, y));
            } else {
                if (__builtin_mul_overflow(x, y, &out)) return std::unexpected(overflow("multiply", x, y));
            }
            return Value(out);
        }
        case BinaryOp::Contains:
            if (!a.is_set()) return std::unexpected(type_error("set", a));
            return Value(a.as_set().contains(b));
        case BinaryOp::ContainsAll:
        case BinaryOp::ContainsAny: {
            if (!a.is_set()) return std::unexpected(type_error("set", a));
            if (!b.is_set()) return std::unexpected(type_error("set", b));
            const Set& s = a.as_set();
            if (e.op == BinaryOp::ContainsAll) {
                // Neither loop runs for an empty right-hand set, so containsAll of it is true and
                // containsAny of it is false.
                for (const auto& v : b.as_set())
                    if (!s.contains(v)) return Value(false);
                return Value(true);
            }
            for (const auto& v : b.as_set())
                if (s.contains(v)) return Value(true);
            return Value(false);
        }
        case BinaryOp::GetTag:
        case BinaryOp::HasTag: {
            if (!a.is_entity()) return std::unexpected(type_error(any_entity, a));
            if (!b.is_string()) return std::unexpected(type_error("string", b));
            const Entity* entity = entities_.find(a.as_entity());
            // hasTag on an entity absent from the store answers false, while getTag on it is an
            // error; either way the tag name must be a string.
            if (e.op == BinaryOp::HasTag) return Value(entity != nullptr && entity->tags.contains(b.as_string()));
            if (!entity) return std::unexpected(missing_entity(a.as_entity()));
            const Value* tag = entity->tags.find(b.as_string());
            if (!tag)
                return std::unexpected(EvalError{"`" + a.as_entity().to_string() + "` does not have the tag `" +
                                                 b.as_string() + "`"});
            return *tag;
        }
    }
    return std::unexpected(EvalError{"unknown operator"});
}

Result Evaluator::in(const Value& lhs, const Value& rhs) const {
    if (!lhs.is_entity()) return std::unexpected(type_error(any_entity, lhs));
    const EntityUid& child = lhs.as_entity();
    // An entity right-hand side goes straight to is_in, which is reflexive and transitive, so
    // `User::"a" in User::"a"` is true even if the entity is absent.
    if (rhs.is_entity()) return Value(entities_.is_in(child, rhs.as_entity()));
    if (!rhs.is_set()) return std::unexpected(type_error("one of [set, (entity of type `any_entity_type`)]", rhs));
    // Every element must be an entity, even after a match is found.
    for (const auto& v : rhs.as_set())
        if (!v.is_entity()) return std::unexpected(type_error(any_entity, v));
    for (const auto& v : rhs.as_set())
        if (entities_.is_in(child, v.as_entity())) return Value(true);
    return Value(false);
}

// On an entity the attribute comes from the store, so a reference to an absent entity fails here
// even though it can still be compared or tested with `is`.
Result Evaluator::get_attr(const Value& target, const std::string& name) const {
    if (target.is_record()) {
        const Value* v = target.as_record().find(name);
        if (!v) return std::unexpected(EvalError{"record does not have the attribute `" + name + "`"});
        return *v;
    }
    if (target.is_entity()) {
        const Entity* entity = entities_.find(target.as_entity());
        if (!entity) return std::unexpected(missing_entity(target.as_entity()));
        const Value* v = entity->attrs.find(name);
        if (!v)
            return std::unexpected(EvalError{"`" + target.as_entity().to_string() + "` does not have the attribute `" +
                                             name + "`"});
        return *v;
    }
    return std::unexpected(type_error(entity_or_record, target));
}

// Never fails for a record or an entity: both a missing attribute and a missing entity give false.
// Any other target is a type error.
Result Evaluator::has_attr(const Value& target, const std::string& name) const {
    if (target.is_record()) return Value(target.as_record().contains(name));
    if (target.is_entity()) {
        const Entity* entity = entities_.find(target.as_entity());
        return Value(entity != nullptr && entity->attrs.contains(name));
    }
    return std::unexpected(type_error(entity_or_record, target));
}

}  // namespace cedar
