// The JSON value store that lives in process memory.
#pragma once

#include "core/storage/json_value_store.hpp"
#include "core/storage/record_map.hpp"

namespace hm::storage {

class InMemoryJsonValueStore final : public JsonValueStore {
public:
    InMemoryJsonValueStore() = default;

    [[nodiscard]] Result<std::optional<json::Value>> get_value(std::string_view key) const override;
    Result<void> put_value(std::string_view key, json::Value value) override;

private:
    RecordMap<json::Value> values_;
};

}  // namespace hm::storage
