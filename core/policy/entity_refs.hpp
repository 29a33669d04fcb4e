// Entity references as requests write them ("Type::id", "Type::\"id\"" or a
// bare id), and the test of a policy's reference tokens against an entity id.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hm::policy {

struct SplitRef {
    std::string type;
    std::string id;
    friend bool operator==(const SplitRef&, const SplitRef&) = default;
};

// Splits at the first "::": the type before it unchanged, the id after it
// without leading and trailing double quotes. Without "::" the type is
// `default_type` and the id the whole text.
[[nodiscard]] SplitRef split_entity_ref(std::string_view text, std::string_view default_type);

// Whether a policy's reference tokens for one entity admit `entity_id`: an
// empty list admits all; a token "User::id" / "Role::id" / "Group::id" admits
// that id; a token holding "." or " in " admits every id.
[[nodiscard]] bool refs_admit_entity(std::string_view entity_id, const std::vector<std::string>& refs);

// Whether the tokens admit every id, whatever it is: none are given, or one
// holds "." or " in ".
[[nodiscard]] bool refs_admit_every_entity(const std::vector<std::string>& refs) noexcept;

// `text` without any leading or trailing double quotes.
[[nodiscard]] std::string_view strip_double_quotes(std::string_view text) noexcept;

}  // namespace hm::policy
