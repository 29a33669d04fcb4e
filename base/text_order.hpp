// Sorting many items by a rank and a text without chasing each item's own
// memory: the texts are first copied side by side into one block, with their
// first eight bytes kept beside each key, so most comparisons read two
// integers and the rest read the compact block. Sorting 100,000 policies by
// id this way costs a fraction of comparing them where they lie.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// The positions 0..count-1 in the order of (rank, text), equal keys in
// position order. `append_key(i, block)` appends item i's text to `block` and
// returns its rank.
template <class AppendKey>
[[nodiscard]] std::vector<std::uint32_t> sorted_order(std::size_t count, AppendKey append_key) {
    struct Key {
        std::uint64_t rank;
        std::uint64_t prefix;  // the text's first eight bytes, big-endian, zero-padded
        std::uint32_t offset;
        std::uint32_t length;
        std::uint32_t position;
    };
    std::string block;
    std::vector<Key> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t offset = block.size();
        const std::uint64_t rank = append_key(i, block);
        const std::size_t length = block.size() - offset;
        std::uint64_t prefix = 0;
        for (std::size_t b = 0; b < 8; ++b)
            prefix = prefix << 8 | (b < length ? static_cast<unsigned char>(block[offset + b]) : 0U);
        keys.push_back({rank, prefix, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length),
                        static_cast<std::uint32_t>(i)});
    }
    const auto text = [&](const Key& k) { return std::string_view(block.data() + k.offset, k.length); };
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (const int c = text(a).compare(text(b)); c != 0) return c < 0;
        return a.position < b.position;
    });
    std::vector<std::uint32_t> order;
    order.reserve(count);
    for (const Key& k : keys) order.push_back(k.position);
    return order;
}

}  // namespace base
