// Cedar's determining policy ids in a flat table keyed by the ids' hashes,
// each marked once a result lists it. A selected policy is looked up by the
// hash its entry computed at load time, so a policy that did not decide costs
// one probe and never a text comparison; the ids themselves are listed by
// their position, so each is hashed once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hm::authz {

class DeterminingIds {
public:
    // `ids` must outlive the table.
    explicit DeterminingIds(const std::vector<std::string>& ids);

    // Marks the id listed; false when it is not a determining id. `hash` is
    // policy_id_hash of the id, which `id_of()` gives only when a determining
    // id has the same hash.
    template <typename IdOf>
    bool mark_listed(std::size_t hash, IdOf id_of) noexcept {
        Slot* slot = find(hash, id_of);
        if (slot == nullptr) return false;
        slot->listed = true;
        return true;
    }
    // Marks the id at `index` in the list given listed; false when it (or a
    // repeat of it) already was.
    bool list_once(std::size_t index) noexcept;

private:
    struct Slot {
        std::size_t hash = 0;
        std::uint32_t id = kEmpty;  // index into ids_
        bool listed = false;
    };
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    // The slot of the id whose hash is `hash`; `id_of()` is called only on a hash match.
    template <typename IdOf>
    Slot* find(std::size_t hash, IdOf id_of) noexcept {
        for (std::size_t at = hash & mask_; slots_[at].id != kEmpty; at = (at + 1) & mask_)
            if (slots_[at].hash == hash && ids_[slots_[at].id] == id_of()) return &slots_[at];
        return nullptr;
    }

    const std::vector<std::string>& ids_;
    std::vector<std::uint32_t> slot_of_;  // by index into ids_
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

}  // namespace hm::authz
