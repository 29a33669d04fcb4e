/*
 * Recursive-descent parser that turns the lexer's tokens into PolicyBody and Expr trees.
 * make_parser checks UTF-8 and tokenizes; Parser then walks toks_ with pos_. policy() reads
 * annotations, the effect, the three scope constraints and the when/unless clauses. expr()
 * descends through the precedence levels: if-then-else, `||`, `&&`, a single relational operator,
 * `+` and `-`, `*`, unary operators, member access and primaries. Each expr() call holds a
 * NestGuard on depth_, and finish() gives every node it builds a height, so both recursion depth
 * and tree height are bounded. Bad input yields a ParseError at the offending token.
 */
#include "cedar/parser.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <unordered_set>
#include <utility>

#include "base/keyed_hash.hpp"
#include "base/utf8.hpp"
#include "cedar/extension_registry.hpp"
#include "cedar/identifier.hpp"
#include "cedar/lexer.hpp"
#include "cedar/string_literal.hpp"

namespace cedar {

namespace {

template <class T>
using Parsed = std::expected<T, ParseError>;

// Limit on a run of identical `!` or `-` operators, enforced in unary().
constexpr std::size_t max_unary_ops = 4;

// A row of the method table. `args` is the exact argument count, not counting the receiver; `kind`
// and `op` are copied into the call node that method_call builds.
struct BuiltinMethod {
    std::string_view name;
    std::size_t args;
    ExprKind kind;
    BinaryOp op;
};

// method_call searches this table before the extension registry, so these names cannot be
// overridden by an extension method. function_call also uses it to say that such a name is a
// method.
constexpr BuiltinMethod builtin_methods[] = {
    {"contains", 1, ExprKind::Binary, BinaryOp::Contains},
    {"containsAll", 1, ExprKind::Binary, BinaryOp::ContainsAll},
    {"containsAny", 1, ExprKind::Binary, BinaryOp::ContainsAny},
    {"getTag", 1, ExprKind::Binary, BinaryOp::GetTag},
    {"hasTag", 1, ExprKind::Binary, BinaryOp::HasTag},
    {"isEmpty", 0, ExprKind::IsEmpty, BinaryOp::Eq},
};

// Example: 1 gives "1 argument", and 0 or 2 give "0 arguments" or "2 arguments".
std::string plural_args(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " argument" : " arguments");
}

class Parser {
public:
    // `source` is kept as a view for error positions, and the tokens also view into it, so the
    // text must outlive the parser.
    Parser(std::string_view source, std::vector<Token> tokens) : src_(source), toks_(std::move(tokens)) {}

    [[nodiscard]] bool at_end() const { return peek().kind == Tok::End; }

    // Parses exactly one policy and leaves pos_ just after its `;`. parse_policies calls it
    // repeatedly on the same parser.
    Parsed<PolicyBody> policy() {
        PolicyBody body;
        std::unordered_set<std::string, base::KeyedStringHash, std::equal_to<>> annotation_keys;
        while (peek().kind == Tok::At) {
            auto annotation = this->annotation();
            if (!annotation) return std::unexpected(annotation.error());
            // Keys must be unique within one policy; the error points at the last token of the
            // repeated annotation (its key, or its closing parenthesis).
            if (!annotation_keys.insert(annotation->key).second)
                return fail(toks_[pos_ - 1], "duplicate annotation: @" + annotation->key);
            body.annotations.push_back(std::move(*annotation));
        }
        const Token& effect = peek();
        // `permit` and `forbid` arrive as ordinary identifiers, so they are matched by their text.
        if (is_word(effect, "permit")) body.effect = Effect::Permit;
        else if (is_word(effect, "forbid")) body.effect = Effect::Forbid;
        else return fail(effect, "expected `permit` or `forbid`, found " + shown(effect));
        ++pos_;
        if (auto r = expect(Tok::LParen); !r) return std::unexpected(r.error());

        auto principal = entity_constraint("principal");
        if (!principal) return std::unexpected(principal.error());
        body.principal = std::move(*principal);
        if (auto r = expect(Tok::Comma); !r) return std::unexpected(r.error());
        auto action = action_constraint();
        if (!action) return std::unexpected(action.error());
        body.action = std::move(*action);
        if (auto r = expect(Tok::Comma); !r) return std::unexpected(r.error());
        auto resource = entity_constraint("resource");
        if (!resource) return std::unexpected(resource.error());
        body.resource = std::move(*resource);
        // A single trailing comma after the resource constraint is accepted.
        accept(Tok::Comma);
        if (auto r = expect(Tok::RParen); !r) return std::unexpected(r.error());

        // Any number of clauses, in any mix and order, are collected in source order.
        while (is_word(peek(), "when") || is_word(peek(), "unless")) {
            const Token& keyword = next();
            Condition c;
            // `keyword` can only be `when` or `unless`, so its text decides the flag.
            c.is_when = keyword.text == "when";
            if (auto r = expect(Tok::LBrace); !r) return std::unexpected(r.error());
            // Checked before expr() so the message names the clause instead of a generic
            // "unexpected token `}`".
            if (peek().kind == Tok::RBrace)
                return fail(peek(), "`" + std::string(keyword.text) + "` condition clause cannot be empty");
            auto e = expr();
            if (!e) return std::unexpected(e.error());
            c.expr = std::move(*e);
            if (auto r = expect(Tok::RBrace); !r) return std::unexpected(r.error());
            body.conditions.push_back(std::move(c));
        }
        // The two messages differ only so that a missing `;` at the end of the input reads better.
        if (peek().kind != Tok::Semi) {
            if (peek().kind == Tok::End) return fail(peek(), "expected `;` at the end of the policy");
            return fail(peek(), "expected `when`, `unless` or `;`, found " + shown(peek()));
        }
        ++pos_;
        return body;
    }

    // The NestGuard lives until this call returns, so depth_ counts how many expr() calls are
    // active: if branches, parentheses, list items, record values and arguments. It does not grow
    // along `||` or `&&` chains.
    Parsed<Expr> expr() {
        auto guard = nest();
        if (!guard) return std::unexpected(guard.error());
        if (!is_word(peek(), "if")) return or_expr();
        // `if` is matched by its text; all three branches are full expressions, so `if` nests
        // without parentheses.
        const Token& start = next();
        auto cond = expr();
        if (!cond) return cond;
        if (!is_word(peek(), "then")) return fail(peek(), "expected `then`, found " + shown(peek()));
        ++pos_;
        auto then_branch = expr();
        if (!then_branch) return then_branch;
        if (!is_word(peek(), "else")) return fail(peek(), "expected `else`, found " + shown(peek()));
        ++pos_;
        auto else_branch = expr();
        if (!else_branch) return else_branch;
        Expr e;
        e.kind = ExprKind::If;
        e.children.push_back(std::move(*cond));
        e.children.push_back(std::move(*then_branch));
        e.children.push_back(std::move(*else_branch));
        return finish(std::move(e), start);
    }

    // Indexes past the end are clamped to the last token, which is always Tok::End, so lookahead
    // at the end of the input keeps seeing End.
    const Token& peek(std::size_t ahead = 0) const {
        std::size_t i = std::min(pos_ + ahead, toks_.size() - 1);
        return toks_[i];
    }

    // This plain-error form is used outside the class by parse_policy and parse_expression; fail()
    // wraps it so it can be returned from any Parsed<T>.
    ParseError fail_error(const Token& at, std::string message) const {
        return error_at(src_, at.offset, std::move(message));
    }
    std::unexpected<ParseError> fail(const Token& at, std::string message) const {
        return std::unexpected(fail_error(at, std::move(message)));
    }
    // The End token has empty text, so it gets a wording of its own.
    static std::string shown(const Token& t) {
        if (t.kind == Tok::End) return "end of input";
        return "`" + std::string(t.text) + "`";
    }

private:
    // Restores the nesting count when a nested construct is done.
    class NestGuard {
    public:
        // Raises the count on construction; the destructor lowers it again unless the guard was
        // moved from.
        explicit NestGuard(std::size_t& depth) : depth_(&depth) { ++*depth_; }
        // Clearing the source pointer makes a moved-from guard decrement nothing, so returning a
        // guard from nest() still gives exactly one decrement.
        NestGuard(NestGuard&& o) noexcept : depth_(std::exchange(o.depth_, nullptr)) {}
        NestGuard(const NestGuard&) = delete;
        NestGuard& operator=(const NestGuard&) = delete;
        NestGuard& operator=(NestGuard&&) = delete;
        ~NestGuard() {
            if (depth_) --*depth_;
        }

    private:
        std::size_t* depth_;
    };

    // The count is raised before it is checked, so on failure the guard `g` is destroyed on return
    // and the count falls back.
    Parsed<NestGuard> nest() {
        NestGuard g(depth_);
        if (depth_ > max_nesting)
            return fail(peek(), "expression nested too deeply (more than " + std::to_string(max_nesting) +
                                    " levels)");
        return g;
    }

    static bool is_word(const Token& t, std::string_view w) { return t.kind == Tok::Ident && t.text == w; }

    // Like peek(), never moves past the End token; calling it again at End returns End each time.
    const Token& next() { return toks_[pos_ < toks_.size() - 1 ? pos_++ : pos_]; }

    bool accept(Tok k) {
        if (peek().kind != k) return false;
        ++pos_;
        return true;
    }

    // On success it returns the consumed token, which callers here use only to test for success.
    Parsed<const Token*> expect(Tok k) {
        if (peek().kind != k) return fail(peek(), "expected " + std::string(describe(k)) + ", found " + shown(peek()));
        return &next();
    }

    // Sets the height from the children and refuses trees that are too tall.
    Parsed<Expr> finish(Expr e, const Token& at) const {
        std::size_t h = 0;
        for (const auto& c : e.children) h = std::max<std::size_t>(h, c.height);
        if (h + 1 > max_expr_height)
            return fail(at, "expression nested too deeply (more than " + std::to_string(max_expr_height) +
                                " levels)");
        e.height = static_cast<std::uint16_t>(h + 1);
        return e;
    }

    // Lexer string tokens always include both quotes, so the first and last bytes are dropped
    // before the escapes are decoded.
    Parsed<std::string> string_literal(const Token& t) const {
        auto s = unescape_string(t.text.substr(1, t.text.size() - 2));
        if (!s) return fail(t, s.error());
        return std::move(*s);
    }

    // An identifier usable as a name: not a reserved word.
    Parsed<std::string_view> ident() {
        const Token& t = peek();
        if (t.kind != Tok::Ident) return fail(t, "expected an identifier, found " + shown(t));
        if (is_reserved(t.text))
            return fail(t, "this identifier is reserved and cannot be used: " + std::string(t.text));
        ++pos_;
        return t.text;
    }

    Parsed<Annotation> annotation() {
        // The caller has already seen Tok::At at this position.
        ++pos_;  // '@'
        const Token& key = peek();
        if (key.kind != Tok::Ident) return fail(key, "expected an annotation name after `@`, found " + shown(key));
        ++pos_;
        Annotation a{std::string(key.text), {}};
        // The value part is optional; without parentheses the annotation keeps an empty value.
        if (accept(Tok::LParen)) {
            const Token& value = peek();
            if (value.kind != Tok::Str) return fail(value, "expected a string literal as annotation value, found " + shown(value));
            ++pos_;
            auto s = string_literal(value);
            if (!s) return std::unexpected(s.error());
            a.value = std::move(*s);
            if (auto r = expect(Tok::RParen); !r) return std::unexpected(r.error());
        }
        return a;
    }

    // Checks the components of a name written at `at`.
    Parsed<EntityType> checked_name(const std::vector<std::string_view>& parts, const Token& at) const {
        std::string full;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i) full += "::";
            full += parts[i];
        }
        for (auto p : parts)
            if (p == "__cedar") return fail(at, "The name `" + full + "` contains `__cedar`, which is reserved");
        for (auto p : parts)
            if (is_reserved(p)) return fail(at, "this identifier is reserved and cannot be used: " + std::string(p));
        return EntityType::from_checked(std::move(full));
    }

    // Path '::' STR, starting at an identifier.
    Parsed<EntityUid> entity_literal() {
        const Token& start = peek();
        std::vector<std::string_view> parts;
        while (true) {
            const Token& t = peek();
            if (t.kind != Tok::Ident) return fail(t, "expected an entity such as Type::\"id\", found " + shown(t));
            parts.push_back(t.text);
            ++pos_;
            if (!accept(Tok::ColonColon)) return fail(peek(), "expected `::` in the entity, found " + shown(peek()));
            if (peek().kind == Tok::Str) break;
        }
        auto type = checked_name(parts, start);
        if (!type) return std::unexpected(type.error());
        auto id = string_literal(next());
        if (!id) return std::unexpected(id.error());
        return EntityUid{std::move(*type), std::move(*id)};
    }

    // A type name: IDENT {'::' IDENT}, not followed by a string.
    Parsed<EntityType> type_name(std::string_view context) {
        const Token& start = peek();
        std::vector<std::string_view> parts;
        while (true) {
            const Token& t = peek();
            if (t.kind != Tok::Ident) return fail(t, "expected an entity type name " + std::string(context) + ", found " + shown(t));
            parts.push_back(t.text);
            ++pos_;
            if (peek().kind != Tok::ColonColon) break;
            if (peek(1).kind == Tok::Str) {
                std::string full;
                for (auto p : parts) full += std::string(p) + "::";
                return fail(start, "right hand side of an `is` expression must be an entity type name, but got `" +
                                       full + std::string(peek(1).text) + "`");
            }
            ++pos_;
        }
        return checked_name(parts, start);
    }

    // Only static policies are accepted, so slots and `[` sets are refused with messages of their
    // own before an entity literal is read.
    Parsed<EntityUid> scope_entity(std::string_view var) {
        const Token& t = peek();
        if (t.kind == Tok::Slot)
            return fail(t, "expected a static policy, found the template slot `" + std::string(t.text) + "`");
        if (t.kind == Tok::LBracket)
            return fail(t, "expected single entity uid or template slot, found set of entity uids");
        if (t.kind != Tok::Ident)
            return fail(t, "expected an entity after `" + std::string(var) + "`, found " + shown(t));
        return entity_literal();
    }

    // Forms accepted: `var`, `var == E`, `var is T`, `var is T in E` and `var in E`. With no
    // operator, `c` stays default-constructed.
    Parsed<EntityConstraint> entity_constraint(std::string_view var) {
        const Token& v = peek();
        if (!is_word(v, var)) return fail(v, "expected `" + std::string(var) + "`, found " + shown(v));
        ++pos_;
        EntityConstraint c;
        if (accept(Tok::EqEq)) {
            auto e = scope_entity(var);
            if (!e) return std::unexpected(e.error());
            c.kind = EntityConstraint::Kind::Eq;
            c.entity = std::move(*e);
            return c;
        }
        // `is T` may be followed by `in E`, which changes the kind to IsIn and keeps the type.
        if (is_word(peek(), "is")) {
            ++pos_;
            auto type = type_name("after `is`");
            if (!type) return std::unexpected(type.error());
            c.kind = EntityConstraint::Kind::Is;
            c.entity_type = std::move(*type);
            if (is_word(peek(), "in")) {
                ++pos_;
                auto e = scope_entity(var);
                if (!e) return std::unexpected(e.error());
                c.kind = EntityConstraint::Kind::IsIn;
                c.entity = std::move(*e);
            }
            return c;
        }
        if (is_word(peek(), "in")) {
            ++pos_;
            auto e = scope_entity(var);
            if (!e) return std::unexpected(e.error());
            c.kind = EntityConstraint::Kind::In;
            c.entity = std::move(*e);
            return c;
        }
        return c;
    }

    // The error points at the first token of the entity, not at its type name.
    Parsed<EntityUid> action_entity() {
        const Token& at = peek();
        if (at.kind == Tok::Slot) return fail(at, "template slots are not allowed in the action scope");
        if (at.kind != Tok::Ident) return fail(at, "expected an action entity, found " + shown(at));
        auto e = entity_literal();
        if (!e) return e;
        if (!is_action_type(e->type))
            return fail(at, "expected an entity uid with type `Action` but got `" + e->to_string() + "`");
        return e;
    }

    // Forms accepted: `action`, `action == E`, `action in E` and `action in [E, ...]`. Without an
    // operator the default-constructed constraint is returned.
    Parsed<ActionConstraint> action_constraint() {
        const Token& v = peek();
        if (!is_word(v, "action")) return fail(v, "expected `action`, found " + shown(v));
        ++pos_;
        ActionConstraint c;
        if (accept(Tok::EqEq)) {
            auto e = action_entity();
            if (!e) return std::unexpected(e.error());
            c.kind = ActionConstraint::Kind::Eq;
            c.entities.push_back(std::move(*e));
            return c;
        }
        if (is_word(peek(), "is")) return fail(peek(), "`is` cannot appear in the action scope");
        if (!is_word(peek(), "in")) return c;
        ++pos_;
        c.kind = ActionConstraint::Kind::In;
        // An empty list and a trailing comma are both accepted, because the loop checks for `]`
        // before reading each entity.
        if (accept(Tok::LBracket)) {
            while (peek().kind != Tok::RBracket) {
                auto e = action_entity();
                if (!e) return std::unexpected(e.error());
                c.entities.push_back(std::move(*e));
                if (!accept(Tok::Comma)) break;
            }
            if (auto r = expect(Tok::RBracket); !r) return std::unexpected(r.error());
            return c;
        }
        auto e = action_entity();
        if (!e) return std::unexpected(e.error());
        c.entities.push_back(std::move(*e));
        return c;
    }

    // Or / And: operands flattened into one node, parenthesised ones too,
    // which keeps long chains shallow.
    Parsed<Expr> logical_chain(ExprKind kind, Tok op, Parsed<Expr> (Parser::*operand)()) {
        const Token& start = peek();
        auto first = (this->*operand)();
        if (!first || peek().kind != op) return first;
        Expr e;
        e.kind = kind;
        auto add = [&](Expr x) {
            // Spliced grandchildren keep their own heights, so finish() still sees the tallest
            // operand.
            if (x.kind == kind) {
                for (auto& c : x.children) e.children.push_back(std::move(c));
            } else {
                e.children.push_back(std::move(x));
            }
        };
        add(std::move(*first));
        while (accept(op)) {
            auto rhs = (this->*operand)();
            if (!rhs) return rhs;
            add(std::move(*rhs));
        }
        return finish(std::move(e), start);
    }

    Parsed<Expr> or_expr() { return logical_chain(ExprKind::Or, Tok::OrOr, &Parser::and_expr); }
    Parsed<Expr> and_expr() { return logical_chain(ExprKind::And, Tok::AndAnd, &Parser::relation); }

    // `in` is an identifier token, so it is recognised by its text; the other relational operators
    // have token kinds of their own.
    static bool relop(const Token& t, BinaryOp& op) {
        switch (t.kind) {
            case Tok::EqEq: op = BinaryOp::Eq; return true;
            case Tok::NotEq: op = BinaryOp::NotEq; return true;
            case Tok::Lt: op = BinaryOp::Lt; return true;
            case Tok::Le: op = BinaryOp::Le; return true;
            case Tok::Gt: op = BinaryOp::Gt; return true;
            case Tok::Ge: op = BinaryOp::Ge; return true;
            case Tok::Ident:
                if (t.text == "in") {
                    op = BinaryOp::In;
                    return true;
                }
                return false;
            default: return false;
        }
    }

    // Builds a node without a height; callers pass the result through finish().
    static Expr binary(BinaryOp op, Expr lhs, Expr rhs) {
        Expr e;
        e.kind = ExprKind::Binary;
        e.op = op;
        e.children.push_back(std::move(lhs));
        e.children.push_back(std::move(rhs));
        return e;
    }

    // At most one of: a relational operator, `has`, `like` or `is`, applied to additive operands.
    // A second one is refused unless parentheses are used, so `a < b < c` is an error.
    Parsed<Expr> relation() {
        const Token& start = peek();
        auto lhs = add();
        if (!lhs) return lhs;
        const Token& t = peek();
        BinaryOp op;
        Parsed<Expr> result = std::move(lhs);
        if (relop(t, op)) {
            ++pos_;
            auto rhs = add();
            if (!rhs) return rhs;
            result = finish(binary(op, std::move(*result), std::move(*rhs)), start);
        } else if (is_word(t, "has")) {
            ++pos_;
            result = has(std::move(*result), start);
        } else if (is_word(t, "like")) {
            ++pos_;
            const Token& pat = peek();
            if (pat.kind != Tok::Str) return fail(pat, "expected a string pattern after `like`, found " + shown(pat));
            ++pos_;
            // The pattern literal is decoded with pattern escapes, not string escapes, and the
            // result is shared by the node.
            auto p = unescape_pattern(pat.text.substr(1, pat.text.size() - 2));
            if (!p) return fail(pat, p.error());
            Expr e;
            e.kind = ExprKind::Like;
            e.pattern = std::make_shared<const Pattern>(std::move(*p));
            e.children.push_back(std::move(*result));
            result = finish(std::move(e), start);
        } else if (is_word(t, "is")) {
            ++pos_;
            auto type = type_name("after `is`");
            if (!type) return std::unexpected(type.error());
            Expr is;
            is.kind = ExprKind::Is;
            is.entity_type = std::move(*type);
            // This is a copy, not a move, because `result` is moved again into the `in` node when
            // an `in` part follows.
            is.children.push_back(*result);
            if (is_word(peek(), "in")) {
                ++pos_;
                auto rhs = add();
                if (!rhs) return rhs;
                // `e is T in x` means `e is T && e in x`.
                auto is_node = finish(std::move(is), start);
                if (!is_node) return is_node;
                auto in_node = finish(binary(BinaryOp::In, std::move(*result), std::move(*rhs)), start);
                if (!in_node) return in_node;
                Expr both;
                both.kind = ExprKind::And;
                both.children.push_back(std::move(*is_node));
                both.children.push_back(std::move(*in_node));
                result = finish(std::move(both), start);
            } else {
                result = finish(std::move(is), start);
            }
        } else {
            return result;
        }
        if (!result) return result;
        BinaryOp ignored;
        // Checked after the first operator so that chaining fails with a clear message instead of
        // a confusing error later.
        if (relop(peek(), ignored))
            return fail(peek(), "multiple relational operators (>, ==, in, etc.) must be used with parentheses to make ordering explicit");
        if (is_word(peek(), "has") || is_word(peek(), "like") || is_word(peek(), "is"))
            return fail(peek(), "unexpected token " + shown(peek()));
        return result;
    }

    // `e has a`, `e has "a"` and `e has a.b.c` (every prefix must be present).
    Parsed<Expr> has(Expr target, const Token& start) {
        const Token& t = peek();
        std::vector<std::string> path;
        if (t.kind == Tok::Str) {
            ++pos_;
            auto s = string_literal(t);
            if (!s) return std::unexpected(s.error());
            if (peek().kind == Tok::Dot)
                return fail(peek(), "invalid RHS of a `has` operation: " + std::string(t.text) + "." +
                                        std::string(peek(1).text));
            path.push_back(std::move(*s));
        } else if (t.kind == Tok::Ident) {
            auto first = ident();
            if (!first) return std::unexpected(first.error());
            path.emplace_back(*first);
            while (accept(Tok::Dot)) {
                auto part = ident();
                if (!part) return std::unexpected(part.error());
                path.emplace_back(*part);
            }
        } else {
            return fail(t, "expected an attribute name after `has`, found " + shown(t));
        }
        Expr conj;
        conj.kind = ExprKind::And;
        Expr prefix = std::move(target);
        for (std::size_t i = 0; i < path.size(); ++i) {
            auto name = std::make_shared<const std::string>(path[i]);
            Expr h;
            h.kind = ExprKind::HasAttr;
            h.name = name;
            // A copy, because `prefix` is still needed to build the GetAttr for the next
            // component.
            h.children.push_back(prefix);
            auto hn = finish(std::move(h), start);
            if (!hn) return hn;
            conj.children.push_back(std::move(*hn));
            if (i + 1 < path.size()) {
                Expr g;
                g.kind = ExprKind::GetAttr;
                g.name = name;
                g.children.push_back(std::move(prefix));
                auto gn = finish(std::move(g), start);
                if (!gn) return gn;
                prefix = std::move(*gn);
            }
        }
        // A one-component path returns its single HasAttr without a wrapping And.
        if (conj.children.size() == 1) return std::move(conj.children.front());
        return finish(std::move(conj), start);
    }

    // Left-associative: `a - b + c` groups as `(a - b) + c`, and every intermediate node is
    // checked by finish().
    Parsed<Expr> add() {
        const Token& start = peek();
        auto lhs = mult();
        if (!lhs) return lhs;
        while (peek().kind == Tok::Plus || peek().kind == Tok::Minus) {
            BinaryOp op = next().kind == Tok::Plus ? BinaryOp::Add : BinaryOp::Sub;
            auto rhs = mult();
            if (!rhs) return rhs;
            lhs = finish(binary(op, std::move(*lhs), std::move(*rhs)), start);
            if (!lhs) return lhs;
        }
        return lhs;
    }

    Parsed<Expr> mult() {
        const Token& start = peek();
        auto lhs = unary();
        if (!lhs) return lhs;
        while (true) {
            // The lexer produces `/` and `%` tokens only so that these targeted messages can be
            // given here.
            if (peek().kind == Tok::Slash) return fail(peek(), "division is not supported");
            if (peek().kind == Tok::Percent) return fail(peek(), "remainder/modulo is not supported");
            if (!accept(Tok::Star)) break;
            auto rhs = unary();
            if (!rhs) return rhs;
            lhs = finish(binary(BinaryOp::Mul, std::move(*lhs), std::move(*rhs)), start);
            if (!lhs) return lhs;
        }
        return lhs;
    }

    // Accepts values up to 2^63, one more than the largest int64, so that the negative literal
    // -2^63 can be formed. primary() refuses 2^63 itself. Overflow of uint64 gives the same
    // message.
    Parsed<std::uint64_t> int_token(const Token& t) const {
        std::uint64_t v = 0;
        auto [ptr, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
        if (ec != std::errc() || ptr != t.text.data() + t.text.size() ||
            v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1)
            return fail(t, "integer literal `" + std::string(t.text) + "` is too large");
        return v;
    }

    // Up to four `!` or four `-` (not mixed) before a member expression. A `-`
    // directly before an integer literal is part of the literal, which is
    // how -9223372036854775808 is written.
    Parsed<Expr> unary() {
        // `start` is the first operator token; its text names the operator in the too-many
        // message, and it locates every node built here.
        const Token& start = peek();
        Tok op = peek().kind;
        if (op != Tok::Bang && op != Tok::Minus) return member();
        std::size_t count = 0;
        // Only a run of the same operator is counted; a different one right after it (`!-x`,
        // `-!x`) fails on the next check.
        while (peek().kind == op) {
            ++pos_;
            ++count;
        }
        if (count > max_unary_ops) return fail(start, "too many occurrences of `" + std::string(start.text) + "`");
        if (peek().kind == Tok::Bang || peek().kind == Tok::Minus) return fail(peek(), "unexpected token " + shown(peek()));
        Parsed<Expr> operand = std::unexpected(ParseError{});
        // Folding into the literal happens only when no `.` or `[` follows, so `-5.foo()` becomes
        // Neg applied to the member access. Example: `--5` folds one minus, giving the literal -5
        // and then one Neg node.
        if (op == Tok::Minus && peek().kind == Tok::Int && peek(1).kind != Tok::Dot && peek(1).kind != Tok::LBracket) {
            const Token& lit = next();
            auto v = int_token(lit);
            if (!v) return std::unexpected(v.error());
            Expr e;
            e.kind = ExprKind::Literal;
            // Subtraction in uint64 wraps, and the cast yields the negated value; for 2^63 it
            // yields the smallest int64.
            e.literal = Value(static_cast<std::int64_t>(0 - *v));
            operand = std::move(e);
            // The folded minus is used up, so one fewer Neg or Not node is wrapped below.
            --count;
        } else {
            operand = member();
            if (!operand) return operand;
        }
        for (std::size_t i = 0; i < count; ++i) {
            Expr e;
            e.kind = op == Tok::Bang ? ExprKind::Not : ExprKind::Neg;
            e.children.push_back(std::move(*operand));
            operand = finish(std::move(e), start);
            if (!operand) return operand;
        }
        return operand;
    }

    // Expects the caller to have consumed the opening token. An empty list and a trailing comma
    // are accepted, and the closing token is consumed.
    Parsed<std::vector<Expr>> expr_list(Tok close) {
        std::vector<Expr> items;
        while (peek().kind != close) {
            auto e = expr();
            if (!e) return std::unexpected(e.error());
            items.push_back(std::move(*e));
            if (!accept(Tok::Comma)) break;
        }
        if (auto r = expect(close); !r) return std::unexpected(r.error());
        return items;
    }

    // `name_tok` is the method name and pos_ is at its `(`. The receiver becomes child 0 and the
    // arguments follow it. Built-in names are checked for an exact argument count here; extension
    // methods are not.
    Parsed<Expr> method_call(Expr receiver, const Token& name_tok, const Token& start) {
        std::string_view name = name_tok.text;
        ++pos_;  // '('
        auto args = expr_list(Tok::RParen);
        if (!args) return std::unexpected(args.error());
        for (const auto& m : builtin_methods) {
            if (m.name != name) continue;
            if (args->size() != m.args)
                return fail(name_tok, "call to `" + std::string(name) + "` requires exactly " + plural_args(m.args) +
                                          ", but got " + plural_args(args->size()));
            Expr e;
            e.kind = m.kind;
            e.op = m.op;
            e.children.push_back(std::move(receiver));
            for (auto& a : *args) e.children.push_back(std::move(a));
            return finish(std::move(e), start);
        }
        const ExtensionFunction* f = ExtensionRegistry::instance().find(name);
        if (!f) return fail(name_tok, "`" + std::string(name) + "` is not a valid method");
        // An extension registered with the function call style cannot be called with the dot
        // syntax.
        if (f->style != CallStyle::Method) return fail(name_tok, "`" + std::string(name) + "` is a function, not a method");
        Expr e;
        e.kind = ExprKind::ExtCall;
        e.function = f;
        e.children.push_back(std::move(receiver));
        for (auto& a : *args) e.children.push_back(std::move(a));
        return finish(std::move(e), start);
    }

    // Applies `.name`, `.name(args)` and `["key"]` repeatedly from left to right. Every resulting
    // node is located at `start`, the first token of the whole chain. Names after a dot go through
    // ident(), so reserved words can be reached only with `["…"]`.
    Parsed<Expr> member() {
        const Token& start = peek();
        auto base = primary();
        if (!base) return base;
        while (true) {
            if (accept(Tok::Dot)) {
                const Token& name_tok = peek();
                auto name = ident();
                if (!name) return std::unexpected(name.error());
                if (peek().kind == Tok::LParen) {
                    base = method_call(std::move(*base), name_tok, start);
                } else {
                    Expr e;
                    e.kind = ExprKind::GetAttr;
                    e.name = std::make_shared<const std::string>(*name);
                    e.children.push_back(std::move(*base));
                    base = finish(std::move(e), start);
                }
                if (!base) return base;
            } else if (peek().kind == Tok::LBracket) {
                ++pos_;
                const Token& key = peek();
                if (key.kind != Tok::Str) return fail(key, "expected a string literal inside `[ ]`, found " + shown(key));
                ++pos_;
                auto s = string_literal(key);
                if (!s) return std::unexpected(s.error());
                if (auto r = expect(Tok::RBracket); !r) return std::unexpected(r.error());
                Expr e;
                e.kind = ExprKind::GetAttr;
                e.name = std::make_shared<const std::string>(std::move(*s));
                e.children.push_back(std::move(*base));
                base = finish(std::move(e), start);
                if (!base) return base;
            } else {
                return base;
            }
        }
    }

    static Expr literal(Value v) {
        Expr e;
        e.kind = ExprKind::Literal;
        e.literal = std::move(v);
        return e;
    }

    // Integer literals up to the int64 maximum, strings, parenthesised expressions (returned with
    // no wrapping node), set literals, record literals and names. A template slot is refused here
    // because slots belong only in the scope.
    Parsed<Expr> primary() {
        const Token& t = peek();
        switch (t.kind) {
            case Tok::Int: {
                ++pos_;
                auto v = int_token(t);
                if (!v) return std::unexpected(v.error());
                if (*v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    return fail(t, "integer literal `" + std::string(t.text) + "` is too large");
                return literal(Value(static_cast<std::int64_t>(*v)));
            }
            case Tok::Str: {
                ++pos_;
                auto s = string_literal(t);
                if (!s) return std::unexpected(s.error());
                return literal(Value(std::move(*s)));
            }
            case Tok::Slot:
                return fail(t, "found template slot " + std::string(t.text) + " in a condition");
            case Tok::LParen: {
                ++pos_;
                auto e = expr();
                if (!e) return e;
                if (auto r = expect(Tok::RParen); !r) return std::unexpected(r.error());
                return e;
            }
            case Tok::LBracket: {
                ++pos_;
                auto items = expr_list(Tok::RBracket);
                if (!items) return std::unexpected(items.error());
                Expr e;
                e.kind = ExprKind::SetLit;
                e.children = std::move(*items);
                return finish(std::move(e), t);
            }
            case Tok::LBrace: return record_literal();
            case Tok::Ident: return name_expr();
            default: return fail(t, "unexpected token " + shown(t));
        }
    }

    // `keys` and `children` are filled in step, so the key at index i belongs to value i.
    // Identifier keys go through ident() and must not be reserved; quoted keys may be any string.
    // Duplicates are refused, and an empty record or a trailing comma is accepted.
    Parsed<Expr> record_literal() {
        const Token& start = peek();
        ++pos_;  // '{'
        Expr e;
        e.kind = ExprKind::RecordLit;
        std::unordered_set<std::string, base::KeyedStringHash, std::equal_to<>> keys;
        while (peek().kind != Tok::RBrace) {
            const Token& key_tok = peek();
            std::string key;
            if (key_tok.kind == Tok::Str) {
                ++pos_;
                auto s = string_literal(key_tok);
                if (!s) return std::unexpected(s.error());
                key = std::move(*s);
            } else if (key_tok.kind == Tok::Ident) {
                auto id = ident();
                if (!id) return std::unexpected(id.error());
                key = std::string(*id);
            } else {
                return fail(key_tok, "expected a record key, found " + shown(key_tok));
            }
            if (!keys.insert(key).second) return fail(key_tok, "duplicate key `" + key + "` in record literal");
            if (auto r = expect(Tok::Colon); !r) return std::unexpected(r.error());
            auto value = expr();
            if (!value) return value;
            e.keys.push_back(std::move(key));
            e.children.push_back(std::move(*value));
            if (!accept(Tok::Comma)) break;
        }
        if (auto r = expect(Tok::RBrace); !r) return std::unexpected(r.error());
        return finish(std::move(e), start);
    }

    // Literals true/false, variables, entity literals and function calls.
    Parsed<Expr> name_expr() {
        const Token& t = peek();
        if (peek(1).kind != Tok::ColonColon && peek(1).kind != Tok::LParen) {
            ++pos_;
            if (t.text == "true") return literal(Value(true));
            if (t.text == "false") return literal(Value(false));
            Expr e;
            e.kind = ExprKind::Variable;
            if (t.text == "principal") e.var = Var::Principal;
            else if (t.text == "action") e.var = Var::Action;
            else if (t.text == "resource") e.var = Var::Resource;
            else if (t.text == "context") e.var = Var::Context;
            else if (is_reserved(t.text)) return fail(t, "unexpected token " + shown(t));
            else return fail(t, "invalid variable: " + std::string(t.text));
            return e;
        }
        // Collect IDENT {'::' IDENT}; what follows decides between an entity
        // literal and a function call.
        std::vector<std::string_view> parts;
        // Saved so that entity_literal can re-read the path from its first identifier once the
        // `::` string form is confirmed.
        std::size_t save = pos_;
        while (true) {
            const Token& p = peek();
            if (p.kind != Tok::Ident) return fail(p, "unexpected token " + shown(p));
            parts.push_back(p.text);
            ++pos_;
            // Only a `::` followed by an identifier continues the path; a `::` followed by
            // anything else is left for the checks below.
            if (peek().kind == Tok::ColonColon && peek(1).kind == Tok::Ident) {
                ++pos_;
                continue;
            }
            break;
        }
        if (peek().kind == Tok::ColonColon) {
            if (peek(1).kind != Tok::Str) return fail(peek(1), "unexpected token " + shown(peek(1)));
            // A single reserved word before `::"…"` is refused here. A lone `__cedar` is let
            // through, so entity_literal's name check reports it with the `__cedar` message.
            if (is_reserved(parts.front()) && parts.size() == 1 && parts.front() != "__cedar")
                return fail(peek(1), "unexpected token " + shown(peek(1)));
            pos_ = save;
            auto uid = entity_literal();
            if (!uid) return std::unexpected(uid.error());
            return literal(Value(std::move(*uid)));
        }
        if (peek().kind == Tok::LParen) return function_call(parts, t);
        std::string full;
        for (std::size_t i = 0; i < parts.size(); ++i) full += (i ? "::" : "") + std::string(parts[i]);
        return fail(t, "invalid variable: " + full);
    }

    // pos_ is at the `(`. A qualified name first gets its components checked, so reserved or
    // `__cedar` parts are reported before "not a valid function". A single name must be a
    // registered extension with the function call style; the arguments become the node's only
    // children.
    Parsed<Expr> function_call(const std::vector<std::string_view>& parts, const Token& start) {
        std::string full;
        for (std::size_t i = 0; i < parts.size(); ++i) full += (i ? "::" : "") + std::string(parts[i]);
        if (parts.size() > 1) {
            auto checked = checked_name(parts, start);
            if (!checked) return std::unexpected(checked.error());
            return fail(start, "`" + full + "` is not a valid function");
        }
        const ExtensionFunction* f = ExtensionRegistry::instance().find(full);
        if (!f) {
            bool builtin = std::any_of(std::begin(builtin_methods), std::end(builtin_methods),
                                       [&](const BuiltinMethod& m) { return m.name == full; });
            // Built-in method names are not in the registry, so calling one as a function gets a
            // message of its own.
            if (builtin) return fail(start, "`" + full + "` is a method, not a function");
            return fail(start, "`" + full + "` is not a valid function");
        }
        if (f->style != CallStyle::Function) return fail(start, "`" + full + "` is a method, not a function");
        ++pos_;  // '('
        auto args = expr_list(Tok::RParen);
        if (!args) return std::unexpected(args.error());
        Expr e;
        e.kind = ExprKind::ExtCall;
        e.function = f;
        e.children = std::move(*args);
        return finish(std::move(e), start);
    }

    std::string_view src_;
    std::vector<Token> toks_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
};

// UTF-8 is checked before tokenizing, so the error points at the first bad byte and the lexer only
// ever sees valid text.
Parsed<Parser> make_parser(std::string_view text) {
    if (auto bad = base::first_invalid_utf8(text); bad != std::string_view::npos)
        return std::unexpected(error_at(text, bad, "the policy text is not valid UTF-8"));
    auto tokens = tokenize(text);
    if (!tokens) return std::unexpected(tokens.error());
    return Parser(text, std::move(*tokens));
}

}  // namespace

std::expected<Policy, ParseError> parse_policy(std::string_view text, std::optional<std::string> id) {
    auto parser = make_parser(text);
    if (!parser) return std::unexpected(parser.error());
    // Empty input, or input holding only white space and comments, is reported instead of being
    // parsed.
    if (parser->at_end()) return std::unexpected(parser->fail_error(parser->peek(), "expected a policy, found end of input"));
    auto body = parser->policy();
    if (!body) return std::unexpected(body.error());
    if (!parser->at_end())
        return std::unexpected(parser->fail_error(parser->peek(), "expected exactly one policy, found more text after it"));
    // Without a given id the policy is named "policy0", the same name parse_policies gives its
    // first policy.
    return Policy(PolicyId(id ? std::move(*id) : std::string("policy0")),
                  std::make_shared<const PolicyBody>(std::move(*body)));
}

// Ids follow the order in the text: "policy0", "policy1" and so on. Empty input gives an empty
// vector, and the first failing policy fails the whole call.
std::expected<std::vector<Policy>, ParseError> parse_policies(std::string_view text) {
    auto parser = make_parser(text);
    if (!parser) return std::unexpected(parser.error());
    std::vector<Policy> out;
    while (!parser->at_end()) {
        auto body = parser->policy();
        if (!body) return std::unexpected(body.error());
        out.emplace_back(PolicyId("policy" + std::to_string(out.size())),
                         std::make_shared<const PolicyBody>(std::move(*body)));
    }
    return out;
}

// The whole text must be one expression; anything after it is an error. Empty text fails in
// primary() with "unexpected token end of input".
std::expected<Expr, ParseError> parse_expression(std::string_view text) {
    auto parser = make_parser(text);
    if (!parser) return std::unexpected(parser.error());
    auto e = parser->expr();
    if (!e) return e;
    if (!parser->at_end())
        return std::unexpected(parser->fail_error(parser->peek(), "unexpected token " + Parser::shown(parser->peek())));
    return e;
}

}  // namespace cedar
