// JSON values kept under text keys.
#pragma once

#include <optional>
#include <string_view>

#include "core/json/value.hpp"
#include "core/models/authz_error.hpp"

namespace hm::storage {

class JsonValueStore {
public:
    virtual ~JsonValueStore() = default;

    // The value under exactly this key; a stored null is present, not absent.
    [[nodiscard]] virtual Result<std::optional<json::Value>> get_value(std::string_view key) const = 0;
    // Stores the value, replacing any value under the key.
    virtual Result<void> put_value(std::string_view key, json::Value value) = 0;

protected:
    JsonValueStore() = default;
    JsonValueStore(const JsonValueStore&) = default;
    JsonValueStore& operator=(const JsonValueStore&) = default;
};

}  // namespace hm::storage
