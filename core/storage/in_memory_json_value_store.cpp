/*
 * Keeps JSON values by string key in memory; put_value replaces any value already stored under
 * that key.
 */
#include "core/storage/in_memory_json_value_store.hpp"

#include <string>
#include <utility>

namespace hm::storage {

Result<std::optional<json::Value>> InMemoryJsonValueStore::get_value(std::string_view key) const {
    return values_.find(key);
}

Result<void> InMemoryJsonValueStore::put_value(std::string_view key, json::Value value) {
    values_.insert_or_replace(std::string(key), std::move(value));
    return {};
}

}  // namespace hm::storage
