/*
 * Checks that setting MuteNextLog drops one message passed to logUnlessMuted, which returns false
 * for the dropped message and clears the flag. The first test follows this through the LogInfo
 * signal, the second counts false returns from competing threads. Both work on the one shared hub.
 */
#include "Scene/Communicate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(CommunicateTest, MuteNextLogDropsExactlyOneLine)
{
    auto& hub = Communicate::instance();
    QStringList seen;
    auto c = QObject::connect(&hub, &Communicate::LogInfo, [&](const QString& t, int) { seen << t; });
    hub.MuteNextLog = true;
    EXPECT_FALSE(hub.logUnlessMuted("first", 0));
    EXPECT_FALSE(hub.MuteNextLog);
    EXPECT_TRUE(hub.logUnlessMuted("second", 1));
    // The lambda holds a reference to the local seen, while the hub outlives this test.
    QObject::disconnect(c);
    EXPECT_EQ(seen, QStringList{"second"});
}

// Loads on worker threads log while the flag may be set: one set flag drops
// exactly one line, never two, however the threads interleave.
TEST(CommunicateTest, MuteNextLogDropsOneLineAcrossThreads)
{
    auto& hub = Communicate::instance();
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    int badRounds = 0;
    for (int round = 0; round < kRounds; ++round) {
        hub.MuteNextLog = true;
        std::atomic<int> ready{0};
        std::atomic<int> dropped{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                ready.fetch_add(1);
                // Each thread waits here until all four have arrived, so that their calls compete
                // for the flag.
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                if (!hub.logUnlessMuted(QString(), 0))
                    dropped.fetch_add(1);
            });
        for (std::thread& t : threads)
            t.join();
        badRounds += dropped.load() != 1 ? 1 : 0;
    }
    hub.MuteNextLog = false;
    EXPECT_EQ(badRounds, 0);
}

} // namespace
