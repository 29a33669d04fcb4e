// A static policy: id, effect, annotations, scope and conditions.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cedar/ast.hpp"
#include "cedar/entity_uid.hpp"

namespace cedar {

enum class Effect { Permit, Forbid };

[[nodiscard]] constexpr std::string_view to_string(Effect e) noexcept {
    return e == Effect::Permit ? "permit" : "forbid";
}

class PolicyId {
public:
    PolicyId() = default;
    explicit PolicyId(std::string id) : id_(std::move(id)) {}

    [[nodiscard]] const std::string& str() const noexcept { return id_; }
    // The id as shown to people and in messages: the text itself.
    [[nodiscard]] const std::string& to_string() const noexcept { return id_; }

    friend bool operator==(const PolicyId&, const PolicyId&) = default;
    friend auto operator<=>(const PolicyId&, const PolicyId&) = default;

private:
    std::string id_;
};

// Principal or resource part of the scope.
struct EntityConstraint {
    enum class Kind { Any, Eq, In, Is, IsIn };
    Kind kind = Kind::Any;
    EntityUid entity;         // Eq, In, IsIn
    EntityType entity_type;   // Is, IsIn
};

struct ActionConstraint {
    enum class Kind { Any, Eq, In };
    Kind kind = Kind::Any;
    std::vector<EntityUid> entities;  // one for Eq; In lists one or more (`in [..]`)
};

struct Condition {
    bool is_when = true;  // false: unless
    Expr expr;
};

struct Annotation {
    std::string key;
    std::string value;  // "" when written without a value
};

// Everything of a policy except its id; shared between copies.
struct PolicyBody {
    Effect effect = Effect::Permit;
    std::vector<Annotation> annotations;  // in source order, keys distinct
    EntityConstraint principal;
    ActionConstraint action;
    EntityConstraint resource;
    std::vector<Condition> conditions;
};

// Cheap to copy: the body is immutable and shared.
class Policy {
public:
    Policy(PolicyId id, std::shared_ptr<const PolicyBody> body) : id_(std::move(id)), body_(std::move(body)) {}

    [[nodiscard]] const PolicyId& id() const noexcept { return id_; }
    [[nodiscard]] Effect effect() const noexcept { return body_->effect; }
    [[nodiscard]] const std::vector<Annotation>& annotations() const noexcept { return body_->annotations; }
    // The value of the annotation `key`, nullopt when absent.
    [[nodiscard]] std::optional<std::string_view> annotation(std::string_view key) const noexcept;
    [[nodiscard]] const EntityConstraint& principal() const noexcept { return body_->principal; }
    [[nodiscard]] const ActionConstraint& action() const noexcept { return body_->action; }
    [[nodiscard]] const EntityConstraint& resource() const noexcept { return body_->resource; }
    [[nodiscard]] const std::vector<Condition>& conditions() const noexcept { return body_->conditions; }
    [[nodiscard]] const PolicyBody& body() const noexcept { return *body_; }

    // The same policy under another id.
    [[nodiscard]] Policy with_id(PolicyId id) const { return Policy(std::move(id), body_); }

private:
    PolicyId id_;
    std::shared_ptr<const PolicyBody> body_;
};

}  // namespace cedar
