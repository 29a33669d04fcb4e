/*
 * CompactWriter appends compact JSON to out_ through begin/end calls and named field calls.
 * need_comma_ is its only separator state: each opener clears it, and each finished value or
 * closer sets it, so separate() puts a comma before every item except the first in a container.
 * Calls must nest properly. A date-time that cannot be written records the first failure instead
 * of output, and finish() then cuts out_ back to start_ and returns that failure.
 */
#include "core/lineage/compact_writer.hpp"

#include <charconv>

#include "core/json/write.hpp"

namespace hm::lineage {

bool is_writable_date_time(Instant t) noexcept {
    constexpr std::uint32_t kSecond = 1'000'000'000;
    // Nanoseconds below one second are always accepted. Values up to two seconds are accepted only
    // when the seconds count falls on second 59 of its minute.
    if (t.nanos < kSecond) return true;
    // The double modulo keeps the result in 0..59 for negative seconds: -1 % 60 is -1, and (-1 +
    // 60) % 60 is 59.
    const std::int64_t second_of_minute = ((t.seconds % 60) + 60) % 60;
    return t.nanos < 2 * kSecond && second_of_minute == 59;
}

void CompactWriter::separate() {
    if (need_comma_) out_ += ',';
}

void CompactWriter::key(std::string_view key) {
    separate();
    out_ += '"';
    // Names are appended without escaping, so callers must pass names with no '"', '\\' or control
    // characters.
    out_ += key;
    out_ += "\":";
    // need_comma_ is set here, before the value is written. The value itself follows without a
    // separator, and the next field then gets its comma.
    need_comma_ = true;
}

void CompactWriter::begin_object() {
    separate();
    out_ += '{';
    // Cleared after '{' so the first member inside gets no comma. The unnamed form serves objects
    // that are array elements.
    need_comma_ = false;
}

void CompactWriter::begin_object(std::string_view name) {
    key(name);
    out_ += '{';
    need_comma_ = false;
}

void CompactWriter::end_object() {
    out_ += '}';
    // The closed container counts as a finished value of the container around it.
    need_comma_ = true;
}

void CompactWriter::begin_array(std::string_view name) {
    key(name);
    out_ += '[';
    need_comma_ = false;
}

void CompactWriter::end_array() {
    out_ += ']';
    need_comma_ = true;
}

void CompactWriter::string(std::string_view name, std::string_view value) {
    key(name);
    json::write_string(value, out_);
}

void CompactWriter::optional_string(std::string_view name, const std::optional<std::string>& value) {
    // An absent optional writes nothing, not even its key.
    if (value) string(name, *value);
}

void CompactWriter::string_element(std::string_view value) {
    separate();
    json::write_string(value, out_);
    need_comma_ = true;
}

void CompactWriter::strings(std::string_view name, const std::vector<std::string>& values) {
    begin_array(name);
    for (const std::string& value : values) string_element(value);
    end_array();
}

void CompactWriter::strings_unless_empty(std::string_view name, const std::vector<std::string>& values) {
    if (!values.empty()) strings(name, values);
}

void CompactWriter::number(std::string_view name, std::uint64_t value) {
    key(name);
    char digits[24];
    // A 64-bit unsigned value has at most 20 decimal digits, so 24 bytes always suffice.
    out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void CompactWriter::optional_number(std::string_view name, std::optional<std::uint64_t> value) {
    if (value) number(name, *value);
}

void CompactWriter::real(std::string_view name, double value) {
    key(name);
    json::write_double(value, out_);
}

void CompactWriter::boolean(std::string_view name, bool value) {
    key(name);
    out_ += value ? "true" : "false";
}

void CompactWriter::optional_boolean(std::string_view name, std::optional<bool> value) {
    if (value) boolean(name, *value);
}

void CompactWriter::uuid(std::string_view name, const Uuid& value) {
    key(name);
    out_ += '"';
    value.append_to(out_);
    out_ += '"';
}

void CompactWriter::optional_uuid(std::string_view name, const std::optional<Uuid>& value) {
    if (value) uuid(name, *value);
}

void CompactWriter::value(std::string_view name, const json::Value& value) {
    key(name);
    json::write(value, out_);
}

void CompactWriter::map(std::string_view name, const json::Object& members) {
    begin_object(name);
    for (const json::Member& member : members) {
        // Keys here come from data, so they go through write_string for escaping instead of
        // through key().
        separate();
        json::write_string(member.key, out_);
        out_ += ':';
        json::write(member.value, out_);
        need_comma_ = true;
    }
    end_object();
}

bool CompactWriter::require_writable(Instant t) {
    if (is_writable_date_time(t)) return true;
    // Only the first failure is kept. Later failing date-times still skip their fields and return
    // false.
    if (!failure_) {
        failure_.emplace(ErrorKind::Internal, "date-time cannot be written: " + std::to_string(t.seconds) +
                                                  " s " + std::to_string(t.nanos) + " ns");
    }
    return false;
}

void CompactWriter::date_time(std::string_view name, Instant value) {
    if (!require_writable(value)) return;
    key(name);
    out_ += '"';
    json::write_rfc3339_z(value, out_);
    out_ += '"';
}

Result<void> CompactWriter::finish() {
    if (!failure_) return {};
    // Discards everything appended after start_, including any fields written after the failure.
    out_.resize(start_);
    return std::unexpected(*failure_);
}

}  // namespace hm::lineage
