// The parts of a policy's result JSON that never change once it is loaded,
// written at load time so that a request copies them instead of building and
// escaping them again. They sit in one heap block, so a request writing
// thousands of results touches one place per policy.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "core/models/policy.hpp"
#include "core/policy/policy_analysis.hpp"

namespace hm::policy {

// A borrowed look at a ResultFragments block; valid while the block lives.
class FragmentsView {
public:
    enum Part : std::size_t {
        Id,           // the id as loaded
        QuotedId,     // the id as a JSON string
        Head,         // {"policy_id":...,"policy_name":...,"applicable":
        Effect,       // ,"enforcement_effect":"..." or nothing
        Obligations,  // ,"obligations":{...} or nothing
        kParts,
    };
    using Lengths = std::array<std::uint32_t, kParts>;

    FragmentsView() = default;
    explicit FragmentsView(const char* block) noexcept : block_(block) {}

    [[nodiscard]] bool empty() const noexcept { return block_ == nullptr; }
    // Asks the processor to start loading the block: a request walks
    // thousands of blocks spread over the heap, and a walk that asks a few
    // steps ahead waits on one at a time less often.
    void prefetch() const noexcept {
        if (block_ != nullptr) __builtin_prefetch(block_);
    }
    [[nodiscard]] std::string_view part(Part part) const noexcept {
        Lengths lengths;
        std::memcpy(lengths.data(), block_, sizeof lengths);
        const char* text = block_ + sizeof lengths;
        for (std::size_t i = 0; i < part; ++i) text += lengths[i];
        return {text, lengths[part]};
    }

private:
    const char* block_ = nullptr;  // the lengths, then the parts in order
};

class ResultFragments {
public:
    ResultFragments(const Policy& record, const PolicyAnalysis& analysis);

    [[nodiscard]] FragmentsView view() const noexcept { return FragmentsView(block_.get()); }

private:
    std::unique_ptr<char[]> block_;
};

}  // namespace hm::policy
