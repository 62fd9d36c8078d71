// The one way a thread waits (team.h): a waiter asleep is woken by the publication or the event
// it waits for, and so is a waiter that the publication or the event meets at any point of its
// wait, on a progress word and on an event count alike.
#include "engine/threads/team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/word_wait.h"

namespace {

using namespace std::chrono_literals;

// Runs wait() on a thread of its own and gives whether it ended within a few seconds; if not,
// wakes it with `rescue` so that the test ends, failed, rather than hangs.
template <class Wait, class Rescue>
bool ends(Wait&& wait, Rescue&& rescue) {
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        wait();
        done.store(true, std::memory_order_release);
    });
    for (int naps = 0; naps < 500 && !done.load(std::memory_order_acquire); ++naps) {
        std::this_thread::sleep_for(10ms);
    }
    const bool ended = done.load(std::memory_order_acquire);
    while (!done.load(std::memory_order_acquire)) {
        rescue();
        std::this_thread::sleep_for(1ms);
    }
    waiter.join();
    return ended;
}

// The points of a wait.
constexpr team::Point POINTS[] = {team::Point::wait, team::Point::look, team::Point::mark,
                                  team::Point::sleep, team::Point::woken};
const char* name(team::Point point) {
    constexpr const char* NAMES[] = {"publish", "wake", "wait", "look", "mark", "sleep", "woken"};
    return NAMES[static_cast<int>(point)];
}

// The change a test makes at one point of the waiter's own wait, the first time it comes there,
// as if another thread had made it at that moment.
std::atomic<team::Point> change_at;
std::atomic<void (*)()> change{nullptr};
thread_local bool is_waiter = false;

void change_at_point(team::Point point) {
    if (!is_waiter || point != change_at.load()) return;
    if (void (*once)() = change.exchange(nullptr); once != nullptr) once();
}

// The change at `point`, or from another thread a while later if the wait never comes there
// (woken, before it sleeps).
template <class Wait, class Rescue>
bool ends_with_change_at(team::Point point, void (*make_change)(), Wait&& wait, Rescue&& rescue) {
    team::set_delay_hook(change_at_point);
    change_at.store(point);
    change.store(make_change);
    std::thread late([] {
        std::this_thread::sleep_for(50ms);
        if (void (*once)() = change.exchange(nullptr); once != nullptr) once();
    });
    const bool ended = ends(
        [&] {
            is_waiter = true;
            wait();
        },
        rescue);
    late.join();
    team::set_delay_hook(nullptr);
    return ended;
}

team::Progress progress;
team::Events events;
std::atomic<uint8_t> flag;

TEST(TeamWait, AReaderAsleepIsWokenByThePublication) {
    team::reset(progress);
    std::thread publisher([] {
        std::this_thread::sleep_for(50ms);  // far longer than the spin
        team::publish(progress, 0);
    });
    EXPECT_TRUE(ends([] { EXPECT_EQ(team::wait_until(progress, 0), 0u); },
                     [] { platform::wake_all(progress.word); }));
    publisher.join();
}

TEST(TeamWait, AWaiterAsleepIsWokenByTheEvent) {
    flag.store(0);
    std::thread signaller([] {
        std::this_thread::sleep_for(50ms);
        flag.store(1, std::memory_order_release);
        team::signal(events);
    });
    EXPECT_TRUE(ends(
        [] {
            team::wait_for(
                events, [] { return flag.load(std::memory_order_acquire) != 0; },
                [] { return false; });
        },
        [] { team::signal(events); }));
    signaller.join();
}

TEST(TeamWait, APublicationAtAnyPointOfTheWaitEndsIt) {
    for (const team::Point point : POINTS) {
        SCOPED_TRACE(name(point));
        team::reset(progress);
        EXPECT_TRUE(ends_with_change_at(
            point, [] { team::publish(progress, 3); },
            [] { EXPECT_EQ(team::wait_until(progress, 5), 3u); },
            [] {
                team::publish(progress, 3);
                platform::wake_all(progress.word);
            }));
    }
}

TEST(TeamWait, AnEventAtAnyPointOfTheWaitEndsIt) {
    for (const team::Point point : POINTS) {
        SCOPED_TRACE(name(point));
        flag.store(0);
        EXPECT_TRUE(ends_with_change_at(
            point,
            [] {
                flag.store(1, std::memory_order_release);
                team::signal(events);
            },
            [] {
                team::wait_for(
                    events, [] { return flag.load(std::memory_order_acquire) != 0; },
                    [] { return false; });
            },
            [] { team::signal(events); }));
    }
}

}  // namespace
