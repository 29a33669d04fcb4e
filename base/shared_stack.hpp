// An immutable stack of shared values. A copy or a push costs O(1) and shares
// everything below, so values held by many published versions of a structure
// are owned once, and each version can point at them through flat vectors of
// plain pointers that copy as raw memory.
#pragma once

#include <memory>
#include <utility>

namespace base {

template <class T>
class SharedStack {
public:
    // Pushes `value`; its address holds while any copy of this stack lives.
    const T* push(T value) {
        top_ = std::make_shared<const Node>(std::move(value), std::move(top_));
        return &top_->value;
    }

    // Calls `visit` with every value, from the top down.
    template <class Visit>
    void each(Visit visit) const {
        for (const Node* node = top_.get(); node != nullptr; node = node->below.get()) visit(node->value);
    }

private:
    struct Node {
        Node(T v, std::shared_ptr<const Node> b) : value(std::move(v)), below(std::move(b)) {}
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;
        // Unlinks the nodes no one else holds one at a time: releasing a long
        // stack must not recurse once per node.
        ~Node() {
            std::shared_ptr<const Node> next = std::move(below);
            while (next && next.use_count() == 1) next = std::move(next->below);
        }

        T value;
        mutable std::shared_ptr<const Node> below;
    };

    std::shared_ptr<const Node> top_;
};

}  // namespace base
