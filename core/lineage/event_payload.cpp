/*
 * Builds the default payload of a kind chosen at run time from a table with one maker per variant
 * index.
 */
#include "core/lineage/event_payload.hpp"

#include <array>

namespace hm::lineage {
namespace {

using MakePayload = EventPayload (*)();

constexpr auto kMakers = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<MakePayload, sizeof...(I)>{
        +[]() -> EventPayload { return EventPayload(std::in_place_index<I>); }...};
}(std::make_index_sequence<kEventKindCount>{});

}  // namespace

std::optional<EventPayload> empty_payload(EventKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    if (index >= kMakers.size()) return std::nullopt;
    return kMakers[index]();
}

}  // namespace hm::lineage
