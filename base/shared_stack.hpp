// An immutable stack of blocks of shared values. A copy or a push costs O(1)
// (plus the block) and shares everything below, so values held by many
// published versions of a structure are owned once, and each version can
// point at them through flat vectors of plain pointers that copy as raw
// memory. A batch of values pushed as one block costs one allocation.
//
// Copies may be read, copied and released from any threads at once. The
// nodes count their owners themselves: the release that drops a count to zero
// acquires every earlier owner's reads, so only then is the node taken apart.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace base {

template <class T>
class SharedStack {
public:
    SharedStack() = default;
    SharedStack(const SharedStack& other) noexcept : top_(other.top_) { retain(top_); }
    SharedStack(SharedStack&& other) noexcept : top_(std::exchange(other.top_, nullptr)) {}
    SharedStack& operator=(SharedStack other) noexcept {
        std::swap(top_, other.top_);
        return *this;
    }
    ~SharedStack() { release(top_); }

    // Pushes `values` as one block; their addresses hold while any copy of
    // this stack lives.
    std::span<const T> push(std::vector<T> values) {
        if (values.empty()) return {};
        auto node = std::make_unique<Node>(std::move(values), top_);
        top_ = node.release();  // owned through the count from here on
        return top_->values;
    }
    const T* push(T value) {
        std::vector<T> one;
        one.push_back(std::move(value));
        return push(std::move(one)).data();
    }

    // Calls `visit` with every value, from the top block down.
    template <class Visit>
    void each(Visit visit) const {
        for (const Node* node = top_; node != nullptr; node = node->below)
            for (const T& value : node->values) visit(value);
    }

private:
    struct Node {
        // Takes over the caller's count of `b`.
        Node(std::vector<T> v, const Node* b) : values(std::move(v)), below(b) {}

        std::vector<T> values;
        const Node* below;
        mutable std::atomic<std::size_t> owners{1};
    };

    static void retain(const Node* node) noexcept {
        if (node != nullptr) node->owners.fetch_add(1, std::memory_order_relaxed);
    }

    // Drops one count of `node`; each node freed drops one count of the node
    // below, in a loop, so releasing a long stack does not recurse.
    static void release(const Node* node) noexcept {
        while (node != nullptr && node->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::unique_ptr<const Node> last(node);
            node = node->below;
        }
    }

    const Node* top_ = nullptr;
};

}  // namespace base
