// Merging a few sorted values into a long sorted array, as the next version of
// a published structure is built: each new value finds its place by binary
// search and the old values between are copied as blocks, so k values join n
// in O(k log n) comparisons and one copy of the memory. Large batches take the
// plain linear merge instead.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <iterator>
#include <span>
#include <vector>

namespace base {

// `old` and `added` (each sorted by `less`) merged into a new vector; among
// equal values the old come first.
template <class T, class Less>
[[nodiscard]] std::vector<T> merged(std::span<const T> old, std::span<const T> added, Less less) {
    // Callers sort a batch by cheaper means than `less` (compact keys, a
    // stable regrouping); if the two orders ever drift apart, the binary
    // searches over the result miss entries. Builds with assertions (the
    // sanitized ones) check it on every merge.
    assert(std::is_sorted(old.begin(), old.end(), less) && std::is_sorted(added.begin(), added.end(), less));
    std::vector<T> out;
    out.reserve(old.size() + added.size());
    const std::size_t searches = added.size() * static_cast<std::size_t>(std::bit_width(old.size()));
    if (searches >= old.size() + added.size()) {
        std::merge(old.begin(), old.end(), added.begin(), added.end(), std::back_inserter(out), less);
        return out;
    }
    auto from = old.begin();
    for (const T& value : added) {
        const auto at = std::upper_bound(from, old.end(), value, less);
        out.insert(out.end(), from, at);
        out.push_back(value);
        from = at;
    }
    out.insert(out.end(), from, old.end());
    return out;
}

}  // namespace base
