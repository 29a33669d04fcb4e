// The error of the JSON reader and writer: a message and, when the text route
// produced it, the 1-based line and the column (bytes read on that line).
#pragma once

#include <cstddef>
#include <string>

namespace hm::json {

struct Error {
    std::string message;
    std::size_t line = 0;  // 0: no position (value route)
    std::size_t column = 0;

    // "{message}" or "{message} at line {line} column {column}".
    [[nodiscard]] std::string to_string() const;

    friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace hm::json
