// The expression tree of policy conditions, built by the parser and walked by
// the evaluator. Nodes own their children by value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cedar/entity_uid.hpp"
#include "cedar/pattern.hpp"
#include "cedar/value.hpp"

namespace cedar {

struct ExtensionFunction;

enum class Var : std::uint8_t { Principal, Action, Resource, Context };

enum class ExprKind : std::uint8_t {
    Literal,    // literal
    Variable,   // var
    If,         // children: condition, then, else
    And,        // children: two or more operands, evaluated left to right
    Or,         // children: two or more operands
    Not,        // children: operand
    Neg,        // children: operand
    Binary,     // op; children: left, right
    IsEmpty,    // children: set
    GetAttr,    // children: record or entity; name
    HasAttr,    // children: record or entity; name
    Like,       // children: string; pattern
    Is,         // children: entity; entity_type
    SetLit,     // children: elements
    RecordLit,  // children: values; keys
    ExtCall,    // function; children: arguments (a method's receiver first)
};

enum class BinaryOp : std::uint8_t {
    Eq, NotEq, Lt, Le, Gt, Ge, In,
    Add, Sub, Mul,
    Contains, ContainsAll, ContainsAny,
    GetTag, HasTag,
};

struct Expr {
    ExprKind kind = ExprKind::Literal;
    std::uint16_t height = 1;  // longest path to a leaf; the parser bounds it
    Var var = Var::Principal;
    BinaryOp op = BinaryOp::Eq;
    Value literal;
    std::shared_ptr<const std::string> name;  // attribute name (shared with result values)
    EntityType entity_type;
    std::shared_ptr<const Pattern> pattern;
    std::vector<std::string> keys;
    const ExtensionFunction* function = nullptr;
    std::vector<Expr> children;
};

}  // namespace cedar
