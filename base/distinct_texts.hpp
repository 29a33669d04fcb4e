// Texts in the order first met, each once, as views of texts the caller keeps
// alive. The first few are checked for repeats by a scan, which costs less
// than hashing them; from `Scanned` texts on, an index of their keyed hashes
// (keyed, as the texts may come from outside) keeps adding many linear.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/hash_index.hpp"
#include "base/keyed_hash.hpp"

namespace base {

template <std::size_t Scanned>
class DistinctTexts {
    static_assert(Scanned > 0);

public:
    void add(std::string_view text) {
        if (index_.empty()) {
            if (std::find(texts_.begin(), texts_.end(), text) != texts_.end()) return;
            texts_.push_back(text);
            if (texts_.size() == Scanned) index_all();
            return;
        }
        const auto position = static_cast<std::uint32_t>(texts_.size());
        const std::uint32_t earlier =
            index_.insert(keyed_hash(text), position, [&](std::uint32_t at) { return texts_[at] == text; });
        if (earlier == HashIndex::kNone) texts_.push_back(text);
    }

    [[nodiscard]] bool empty() const noexcept { return texts_.empty(); }
    // Copies of the texts, in the order first met.
    [[nodiscard]] std::vector<std::string> copies() const { return {texts_.begin(), texts_.end()}; }

private:
    void index_all() {
        index_.reserve(2 * Scanned);
        for (std::uint32_t i = 0; i < texts_.size(); ++i) index_.insert_new(keyed_hash(texts_[i]), i);
    }

    std::vector<std::string_view> texts_;
    HashIndex index_;  // positions in texts_, once there are Scanned
};

}  // namespace base
