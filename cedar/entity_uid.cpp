/*
 * Parses and checks entity type names, splits a qualified name at its last `::` into namespace and
 * base name, and formats and hashes uids for the entity store. Parsing is the only step that
 * validates; the accessors assume a name that passed parse or was handed to from_checked.
 */
#include "cedar/entity_uid.hpp"

#include "base/keyed_hash.hpp"
#include "cedar/identifier.hpp"

namespace cedar {

// Checks each `::`-separated component in turn, so "A::B" tests "A" and then "B". The first
// failing component ends the parse. Each message quotes the whole text, and the reserved-word
// message also names the component.
std::expected<EntityType, std::string> EntityType::parse(std::string_view text) {
    if (text.empty()) return std::unexpected(std::string("invalid entity type name: the name is empty"));
    std::string_view rest = text;
    while (true) {
        auto sep = rest.find("::");
        auto part = rest.substr(0, sep);
        if (!is_any_ident(part))
            return std::unexpected("invalid entity type name `" + std::string(text) +
                                   "`: expected identifiers separated by `::`");
        if (part == "__cedar")
            return std::unexpected("invalid entity type name `" + std::string(text) +
                                   "`: `__cedar` is reserved");
        if (is_reserved(part))
            return std::unexpected("invalid entity type name `" + std::string(text) + "`: `" +
                                   std::string(part) + "` is a reserved identifier");
        // The last component has no separator after it, so find returns npos and the loop ends
        // here; otherwise the component and its two separator bytes are skipped.
        if (sep == std::string_view::npos) break;
        rest.remove_prefix(sep + 2);
    }
    return from_checked(std::string(text));
}

std::string_view EntityType::basename() const noexcept {
    // rfind picks the last separator, so "A::B::C" splits at the second `::`; namespace_part below
    // makes the same split and returns the other side.
    auto pos = name_.rfind("::");
    return pos == std::string::npos ? std::string_view(name_) : std::string_view(name_).substr(pos + 2);
}

std::string_view EntityType::namespace_part() const noexcept {
    auto pos = name_.rfind("::");
    return pos == std::string::npos ? std::string_view() : std::string_view(name_).substr(0, pos);
}

std::string EntityUid::to_string() const { return type.str() + "::" + quote(id); }

std::size_t EntityUidHash::operator()(const EntityUid& uid) const noexcept {
    return base::keyed_hash(uid.type.str(), uid.id);
}

}  // namespace cedar
