// Failures of the Cedar layer: parse errors carry a position, evaluation
// errors only a message.
#pragma once

#include <cstddef>
#include <string>

namespace cedar {

struct ParseError {
    std::string message;
    std::size_t line = 0;    // 1-based; 0 when there is no position
    std::size_t column = 0;  // 1-based, in bytes

    // "{message} at line {line}, column {column}" or just the message.
    [[nodiscard]] std::string to_string() const {
        if (line == 0) return message;
        return message + " at line " + std::to_string(line) + ", column " + std::to_string(column);
    }
    friend bool operator==(const ParseError&, const ParseError&) = default;
};

struct EvalError {
    std::string message;
    friend bool operator==(const EvalError&, const EvalError&) = default;
};

}  // namespace cedar
