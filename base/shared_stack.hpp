// An immutable stack of shared values. A copy or a push costs O(1) and shares
// everything below, so values held by many published versions of a structure
// are owned once, and each version can point at them through flat vectors of
// plain pointers that copy as raw memory.
//
// Copies may be read, copied and released from any threads at once. The
// nodes count their owners themselves: the release that drops a count to zero
// acquires every earlier owner's reads, so only then is the node taken apart.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>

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

    // Pushes `value`; its address holds while any copy of this stack lives.
    const T* push(T value) {
        auto node = std::make_unique<Node>(std::move(value), top_);
        top_ = node.release();  // owned through the count from here on
        return &top_->value;
    }

    // Calls `visit` with every value, from the top down.
    template <class Visit>
    void each(Visit visit) const {
        for (const Node* node = top_; node != nullptr; node = node->below) visit(node->value);
    }

private:
    struct Node {
        // Takes over the caller's count of `b`.
        Node(T v, const Node* b) : value(std::move(v)), below(b) {}

        T value;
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
