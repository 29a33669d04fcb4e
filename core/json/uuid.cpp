#include "core/json/uuid.hpp"

#include "core/json/random_pool.hpp"

#include "base/ascii.hpp"

namespace hm {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Reads 32 hex digits, skipping hyphens exactly at the hyphenated positions
// when `hyphenated` is set.
std::expected<Uuid, std::string> read_digits(std::string_view text, bool hyphenated) {
    Uuid::Bytes bytes{};
    std::size_t pos = 0;
    // pos moves separately from the digit index i because hyphens take extra text positions. parse
    // has already checked the length, so text holds 32 characters, or 36 when hyphenated.
    for (std::size_t i = 0; i < 32; ++i) {
        if (hyphenated && (i == 8 || i == 12 || i == 16 || i == 20)) {
            if (text[pos] != '-') return std::unexpected("invalid group separator in UUID");
            ++pos;
        }
        const int v = base::hex_value(text[pos++]);
        if (v < 0) return std::unexpected("invalid character in UUID");
        // An even nibble index fills the high half of the byte. For example, i=0 with v=0xa gives
        // 0xa0, then i=1 with v=3 gives 0xa3. ORing works only because bytes starts zeroed.
        bytes[i / 2] = static_cast<std::uint8_t>(bytes[i / 2] | (i % 2 == 0 ? v << 4 : v));
    }
    return Uuid(bytes);
}

}  // namespace

std::expected<Uuid, std::string> Uuid::new_v4() {
    Bytes bytes;
    if (!fill_random(bytes.data(), bytes.size()))
        return std::unexpected("the operating system could not supply random bytes");
    // This sets the high nibble of byte 6 to 4 (version 4) and the top two bits of byte 8 to 10
    // (the RFC 4122 variant). All other bits stay random.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    return Uuid(bytes);
}

std::expected<Uuid, std::string> Uuid::parse(std::string_view text) {
    constexpr std::string_view urn = "urn:uuid:";
    // 45 is the 9-character prefix plus 36 hyphenated characters. The prefix comparison is
    // case-sensitive.
    if (text.size() == 45 && text.substr(0, urn.size()) == urn) return read_digits(text.substr(urn.size()), true);
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') return read_digits(text.substr(1, 36), true);
    // Any 36-character text is read as hyphenated. A misplaced hyphen fails either at the
    // separator check or as an invalid hex character.
    if (text.size() == 36) return read_digits(text, true);
    if (text.size() == 32) return read_digits(text, false);
    return std::unexpected("invalid UUID length");
}

void Uuid::write_text(char* out) const noexcept {
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Hyphens go before bytes 4, 6, 8 and 10, which is after 8, 12, 16 and 20 hex digits. This
        // gives the 8-4-4-4-12 layout in exactly kTextSize characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = '-';
        *out++ = kHex[bytes_[i] >> 4];
        *out++ = kHex[bytes_[i] & 0x0f];
    }
}

void Uuid::append_to(std::string& out) const {
    char text[kTextSize];
    write_text(text);
    out.append(text, kTextSize);
}

std::string Uuid::prefixed_text(std::string_view prefix) const {
    const std::size_t size = prefix.size() + kTextSize;
    std::string out;
    // The callback may be handed more room than asked for (g++ 12); it keeps `size`.
    out.resize_and_overwrite(size, [&](char* data, std::size_t) {
        prefix.copy(data, prefix.size());
        write_text(data + prefix.size());
        // The returned count sets the string's final length to prefix plus text.
        return size;
    });
    return out;
}

}  // namespace hm
