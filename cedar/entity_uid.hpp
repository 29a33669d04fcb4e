// Entity type names ("A" or "A::B::C") and entity references (type and id).
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace cedar {

class EntityType {
public:
    EntityType() = default;

    // Accepts identifiers joined by "::"; refuses reserved words, "__cedar"
    // and anything else (white space included) with a message.
    [[nodiscard]] static std::expected<EntityType, std::string> parse(std::string_view text);
    // For names the parser has already checked.
    [[nodiscard]] static EntityType from_checked(std::string qualified) {
        EntityType t;
        t.name_ = std::move(qualified);
        return t;
    }

    [[nodiscard]] const std::string& str() const noexcept { return name_; }
    // The last component: "C" for "A::B::C".
    [[nodiscard]] std::string_view basename() const noexcept;
    // Everything before the last "::", empty for an unqualified name.
    [[nodiscard]] std::string_view namespace_part() const noexcept;

    friend bool operator==(const EntityType&, const EntityType&) = default;
    friend auto operator<=>(const EntityType&, const EntityType&) = default;

private:
    std::string name_;
};

// `Action` in any namespace: the type of actions.
[[nodiscard]] inline bool is_action_type(const EntityType& type) noexcept { return type.basename() == "Action"; }

struct EntityUid {
    EntityType type;
    std::string id;

    // Type::"id" with the id quoted and escaped.
    [[nodiscard]] std::string to_string() const;

    friend bool operator==(const EntityUid&, const EntityUid&) = default;
    friend auto operator<=>(const EntityUid&, const EntityUid&) = default;
};

// Keyed (base/keyed_hash), the type and the id as two parts: entity stores
// hold uids that callers choose.
struct EntityUidHash {
    [[nodiscard]] std::size_t operator()(const EntityUid& uid) const noexcept;
};

}  // namespace cedar
