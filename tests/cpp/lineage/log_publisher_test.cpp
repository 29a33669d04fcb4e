// The in-process publisher: counts every event handed to it, whatever its
// kind and whether or not its payload could be written.
#include "core/lineage/log_publisher.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace hm::lineage {
namespace {

// The result of create is dereferenced unchecked. This relies on create succeeding for every value
// below kEventKindCount, as the lineage event tests show.
LineageEvent event_of(EventKind kind) { return *LineageEvent::create(kind, "exec-1", "agent-1"); }

// A default-constructed publisher reports "log" as its name and starts with a count of zero.
TEST(LogPublisher, NamesItselfLog) {
    const LogPublisher publisher;
    EXPECT_EQ(publisher.name(), "log");
    EXPECT_EQ(publisher.published(), 0u);
}

TEST(LogPublisher, CountsEmittedAndPublishedEvents) {
    auto publisher = std::make_shared<LogPublisher>();
    // The calls go through the base interface, so the counts below also prove dispatch to the log
    // publisher.
    const std::shared_ptr<LineagePublisher> as_interface = publisher;

    // emit returns nothing but still counts. One emit plus two publishes gives the total of 3.
    as_interface->emit(event_of(EventKind::PolicyDecisionMade));
    EXPECT_TRUE(as_interface->publish(event_of(EventKind::GovernanceEscalationRaised)));
    EXPECT_TRUE(as_interface->publish(event_of(EventKind::ScopeViolationObserved)));
    EXPECT_EQ(publisher->published(), 3u);
}

// Publishing one event of each kind makes the count equal to the number of kinds.
TEST(LogPublisher, PublishesEveryKind) {
    LogPublisher publisher;
    for (std::size_t value = 0; value < kEventKindCount; ++value) {
        EXPECT_TRUE(publisher.publish(event_of(static_cast<EventKind>(value)))) << value;
    }
    EXPECT_EQ(publisher.published(), kEventKindCount);
}

TEST(LogPublisher, CountsAnEventWhosePayloadCannotBeWritten) {
    LineageEvent event = event_of(EventKind::AuditRecordObserved);
    // 1.5e9 nanoseconds is more than a whole second, so this payload cannot be written. Even so,
    // publish returns true and both calls are counted.
    event.payload = AuditRecordObserved{.occurred_at = Instant{.seconds = 0, .nanos = 1'500'000'000}};
    LogPublisher publisher;
    EXPECT_TRUE(publisher.publish(event));
    publisher.emit(event);
    EXPECT_EQ(publisher.published(), 2u);
}

}  // namespace
}  // namespace hm::lineage
