/*
 * Reads one value, then has the reader confirm that nothing follows it, and returns the first
 * error met.
 */
#include "core/json/parse.hpp"

#include "core/json/reader.hpp"

namespace hm::json {

std::expected<Value, Error> parse(std::string_view text) {
    Reader reader(text);
    auto value = reader.read_value();
    if (!value) return value;
    if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
    return value;
}

}  // namespace hm::json
