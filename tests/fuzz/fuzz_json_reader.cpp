// Reads arbitrary bytes as JSON. Whatever parses must write back to text that
// parses to an equal value and writes back byte for byte; whatever fails must
// fail with a position inside the text. The same bytes also go through a
// record reader on both routes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/parse.hpp"
#include "core/json/record.hpp"
#include "core/json/write.hpp"

namespace {

struct Entry {
    std::string name;
    std::optional<std::uint32_t> count;
    std::vector<std::string> tags;
    hm::json::Value data;
    std::optional<hm::json::Value> marker;
    std::vector<Entry> children;
};

}  // namespace

template <>
struct hm::json::Record<Entry> {
    static constexpr std::string_view name = "Entry";
    static constexpr auto fields = std::tuple{
        required<&Entry::name>("name"),
        defaulted<&Entry::count>("count"),
        defaulted<&Entry::tags>("tags"),
        defaulted<&Entry::data>("data"),
        defaulted<&Entry::marker, KeepNull<Value>>("marker"),
        defaulted<&Entry::children>("children"),
    };
};

namespace {

void check_position(const hm::json::Error& error, std::string_view text) {
    if (error.message.empty() || error.line == 0 || error.column > text.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    auto entry = hm::json::from_text<Entry>(text);
    if (!entry) check_position(entry.error(), text);

    auto value = hm::json::parse(text);
    if (!value) {
        check_position(value.error(), text);
        return 0;
    }
    const std::string written = hm::json::to_string(*value);
    auto again = hm::json::parse(written);
    if (!again || !(*again == *value)) std::abort();
    if (hm::json::to_string(*again) != written) std::abort();

    // The value route reads what the text route reads, minus positions.
    auto from_value = hm::json::from_value<Entry>(std::move(*again));
    // The text route is the stricter one: a repeated field fails there, while
    // the value keeps the last of them (which may replace an earlier bad one).
    if (entry.has_value() && !from_value.has_value()) std::abort();
    return 0;
}
