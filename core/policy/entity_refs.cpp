/*
 * Splits textual entity references into type and id, and judges whether a list of reference tokens
 * could match a given entity. An empty list admits every entity, and a token containing a dot or "
 * in " is taken to match every id.
 */
#include "core/policy/entity_refs.hpp"

namespace hm::policy {

// Every leading quote and every trailing quote is removed, not just one pair, so `""a"` gives `a`.
std::string_view strip_double_quotes(std::string_view text) noexcept {
    while (!text.empty() && text.front() == '"') text.remove_prefix(1);
    while (!text.empty() && text.back() == '"') text.remove_suffix(1);
    return text;
}

// The text is split at the first "::": `User::"alice"` gives type User and id alice. Text without
// "::" becomes the whole id under default_type.
SplitRef split_entity_ref(std::string_view text, std::string_view default_type) {
    const std::size_t sep = text.find("::");
    if (sep == std::string_view::npos) return {std::string(default_type), std::string(text)};
    return {std::string(text.substr(0, sep)), std::string(strip_double_quotes(text.substr(sep + 2)))};
}

namespace {

bool admits_every_id(std::string_view token) noexcept {
    return token.find('.') != std::string_view::npos || token.find(" in ") != std::string_view::npos;
}

}  // namespace

bool refs_admit_every_entity(const std::vector<std::string>& refs) noexcept {
    if (refs.empty()) return true;
    for (std::string_view token : refs)
        if (admits_every_id(token)) return true;
    return false;
}

// Only two-part User, Role and Group tokens are compared with the id. For example, `Role::"admin"`
// admits the id admin, while `Tool::"x"` or `A::B::"c"` admit nothing unless they contain a dot or
// " in ".
bool refs_admit_entity(std::string_view entity_id, const std::vector<std::string>& refs) {
    if (refs.empty()) return true;
    for (std::string_view token : refs) {
        if (const std::size_t sep = token.find("::"); sep != std::string_view::npos) {
            const std::string_view type = token.substr(0, sep);
            const std::string_view rest = token.substr(sep + 2);
            const bool two_parts = rest.find("::") == std::string_view::npos;
            if (two_parts && (type == "User" || type == "Role" || type == "Group") &&
                strip_double_quotes(rest) == entity_id)
                return true;
        }
        if (admits_every_id(token)) return true;
    }
    return false;
}

}  // namespace hm::policy
