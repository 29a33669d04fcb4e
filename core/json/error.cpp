/*
 * Writes the message, adding the position only when line is not 0.
 */
#include "core/json/error.hpp"

namespace hm::json {

std::string Error::to_string() const {
    if (line == 0) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace hm::json
