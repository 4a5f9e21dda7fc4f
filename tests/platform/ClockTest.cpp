/*
 * Checks how calls scheduled through MainThread follow Clock when time is moved by hand. The
 * fixture starts manual time at a fixed instant; tests schedule calls, step with advance and look
 * at what ran, without real waiting. The last test switches modes itself, because leaving manual
 * mode is what it checks.
 */
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "tests/support/TestSupport.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Every test leaves the clock on real time for the next one.
struct ManualClock : ::testing::Test
{
    void SetUp() override { plat::Clock::setManual(true, QDateTime::fromSecsSinceEpoch(1'700'000'000)); }
    void TearDown() override { plat::Clock::setManual(false); }
};

} // namespace

TEST_F(ManualClock, DelayedCallsRunInTimeOrderAtTheirOwnTime)
{
    QObject receiver;
    QStringList ran;
    const qint64 start = plat::Clock::nowMs();
    // Notes the clock's offset as the call runs, so a clock that jumped straight to the end of the
    // advance would give 5999 instead of 1000.
    auto note = [&](const QString& name) { ran << QStringLiteral("%1@%2").arg(name).arg(plat::Clock::nowMs() - start); };
    plat::MainThread::callLater(&receiver, 3000, [&] { note(QStringLiteral("c")); });
    plat::MainThread::callLater(&receiver, 1000, [&] { note(QStringLiteral("a")); });
    plat::MainThread::callLater(&receiver, 1000, [&] { note(QStringLiteral("b")); });

    plat::Clock::advance(999);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(plat::Clock::nextDueIn(), 1);
    plat::Clock::advance(5000);
    // a and b are due together and must keep the order they were scheduled in.
    EXPECT_EQ(ran, (QStringList{QStringLiteral("a@1000"), QStringLiteral("b@1000"), QStringLiteral("c@3000")}));
    EXPECT_EQ(plat::Clock::nowMs() - start, 5999);
    EXPECT_EQ(plat::Clock::nextDueIn(), -1);
}

TEST_F(ManualClock, RepeatingCallTicksUntilCancelledAndACallMayScheduleAnother)
{
    QObject receiver;
    int ticks = 0;
    bool chained = false;
    // Declared before it is assigned, because the lambda captures it by reference and cancels it
    // from inside its own tick.
    plat::DelayedCall poll;
    poll = plat::MainThread::callEvery(&receiver, 20000, [&] {
        if (++ticks == 3) {
            poll.cancel();
            plat::MainThread::callLater(&receiver, 500, [&] { chained = true; });
        }
    });
    // Ticks fall at 20000, 40000 and 60000; the third schedules the chained call for 60500, which
    // this same advance must still reach.
    plat::Clock::advance(20000 * 10);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(chained);
    EXPECT_FALSE(poll.isPending());
}

TEST_F(ManualClock, CancelledOrOrphanedCallsNeverRun)
{
    int ran = 0;
    auto receiver = std::make_unique<QObject>();
    QObject other;
    plat::DelayedCall cancelled = plat::MainThread::callLater(&other, 10, [&] { ++ran; });
    plat::MainThread::callLater(receiver.get(), 10, [&] { ++ran; });
    plat::MainThread::callEvery(&other, 10, [&] { ++ran; });
    cancelled.cancel();
    receiver.reset();
    plat::MainThread::cancelAll(&other);
    plat::Clock::advance(1000);
    EXPECT_EQ(ran, 0);
}

TEST_F(ManualClock, ACallMayDestroyItsOwnReceiver)
{
    auto* receiver = new QObject;
    bool ran = false;
    plat::MainThread::callLater(receiver, 10, [&] {
        delete receiver;
        // Writes through a capture after the receiver is gone, so the closure must outlive it.
        ran = true;
    });
    plat::Clock::advance(10);
    EXPECT_TRUE(ran);
}

TEST_F(ManualClock, DateChangesMoveNowWithoutRunningCalls)
{
    QObject receiver;
    bool ran = false;
    plat::MainThread::callLater(&receiver, 1000, [&] { ran = true; });
    const QDateTime tomorrow = plat::Clock::now().addDays(1);
    // A day is far past the 1000 ms delay, yet setNow must not count as elapsed time.
    plat::Clock::setNow(tomorrow);
    EXPECT_EQ(plat::Clock::now(), tomorrow);
    EXPECT_FALSE(ran);
}

TEST(Clock, PendingManualCallsMoveToRealTimeWithTheirRemainder)
{
    plat::Clock::setManual(true);
    QObject receiver;
    bool ran = false;
    plat::MainThread::callLater(&receiver, 30, [&] { ran = true; });
    plat::Clock::advance(10);
    // 10 of the 30 ms passed by hand, so about 20 ms remain in real time.
    plat::Clock::setManual(false);
    EXPECT_FALSE(plat::Clock::isManual());
    EXPECT_TRUE(test::waitUntil([&] { return ran; }));
}
