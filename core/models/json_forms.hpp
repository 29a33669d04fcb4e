// Small builders for the JSON forms the records write.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/value.hpp"

namespace hm {

// An array of strings in list order.
[[nodiscard]] inline json::Value string_array(const std::vector<std::string>& texts) {
    json::Array array;
    array.reserve(texts.size());
    for (const std::string& t : texts) array.emplace_back(t);
    return array;
}

// The text, or null when absent.
[[nodiscard]] inline json::Value optional_text(const std::optional<std::string>& text) {
    return text ? json::Value(*text) : json::Value();
}

}  // namespace hm
