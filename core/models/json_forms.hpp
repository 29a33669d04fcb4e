// Small builders for the JSON forms the records write.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/value.hpp"
#include "core/json/write.hpp"

namespace hm {

// An array of strings in list order.
[[nodiscard]] inline json::Value string_array(const std::vector<std::string>& texts) {
    json::Array array;
    array.reserve(texts.size());
    for (const std::string& t : texts) array.emplace_back(t);
    return array;
}

// Appends the compact text of string_array(texts), without building it.
inline void write_string_array(const std::vector<std::string>& texts, std::string& out) {
    out.push_back('[');
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i != 0) out.push_back(',');
        json::write_string(texts[i], out);
    }
    out.push_back(']');
}

// The text, or null when absent.
[[nodiscard]] inline json::Value optional_text(const std::optional<std::string>& text) {
    return text ? json::Value(*text) : json::Value();
}

}  // namespace hm
