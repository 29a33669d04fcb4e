// Writes compact JSON straight into a caller's buffer, one member at a time,
// so that a payload is written without building a JSON tree first. Keys are
// the callers' fixed ASCII texts and are written as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/datetime.hpp"
#include "core/json/uuid.hpp"
#include "core/json/value.hpp"
#include "core/models/authz_error.hpp"

namespace hm::lineage {

// Whether `t` names a real time of day: nanoseconds below one second, or
// below two seconds on second 59 (a leap second). Anything else would be
// written as a wrong or malformed date-time.
[[nodiscard]] bool is_writable_date_time(Instant t) noexcept;

class CompactWriter {
public:
    explicit CompactWriter(std::string& out) noexcept : out_(out), start_(out.size()) {}
    CompactWriter(const CompactWriter&) = delete;
    CompactWriter& operator=(const CompactWriter&) = delete;

    // The keyless forms open the outermost object or an array element.
    void begin_object();
    void begin_object(std::string_view key);
    void end_object();
    void begin_array(std::string_view key);
    void end_array();

    void string(std::string_view key, std::string_view value);
    void optional_string(std::string_view key, const std::optional<std::string>& value);
    void string_element(std::string_view value);
    void strings(std::string_view key, const std::vector<std::string>& values);
    void strings_unless_empty(std::string_view key, const std::vector<std::string>& values);
    void number(std::string_view key, std::uint64_t value);
    void optional_number(std::string_view key, std::optional<std::uint64_t> value);
    // NaN and the infinities are written as null.
    void real(std::string_view key, double value);
    void boolean(std::string_view key, bool value);
    void optional_boolean(std::string_view key, std::optional<bool> value);
    void uuid(std::string_view key, const Uuid& value);
    void optional_uuid(std::string_view key, const std::optional<Uuid>& value);
    void value(std::string_view key, const json::Value& value);
    void map(std::string_view key, const json::Object& members);
    // RFC 3339 with "Z". An instant that is no time of day fails the writer.
    void date_time(std::string_view key, Instant value);

    // False, and the writer failed, when `t` cannot be written.
    bool require_writable(Instant t);

    // Success, or the first failure; on failure the buffer is cut back to
    // what it held before this writer started.
    [[nodiscard]] Result<void> finish();

private:
    void key(std::string_view key);
    void separate();

    std::string& out_;
    std::size_t start_;
    bool need_comma_ = false;  // a value already stands in the open container
    std::optional<AuthzError> failure_;
};

}  // namespace hm::lineage
