/*
 * Exercises the event kit, in which a sender lists the events it posts and a receiver maps event
 * names to callbacks with a range. Range 0 delivers only from senders watched by object, range 1
 * from any sender once zetWatchEvent has run, and range 2 is not subscribed. Subscriptions end
 * through the matching no-watch call or with the receiver. Delivery happens inside the trigger
 * call, on the thread that made it, so the tests can check results right after a trigger.
 */
#include "core/ZetEventKit.h"
#include "tests/support/TestSupport.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

// Posts the ring-back tone events.
class Manager : public ZetEvent
{
public:
    // Watching a Manager subscribes the events that are both in this list and in the receiver's
    // table with a suitable range.
    QStringList zetGetEvents() override { return {"CRBT_OPER_SETTING", "CRBT_OPER_UPLOAD"}; }
    ZetEventTable zetGetEventCallbacks() override { return {}; }
};

// Lists no events, so watching it by object adds nothing, yet what it triggers still reaches range
// 1 receivers.
class Quiet : public ZetEvent
{
public:
    QStringList zetGetEvents() override { return {}; }
    ZetEventTable zetGetEventCallbacks() override { return {}; }
};

class Page : public ZetEvent
{
public:
    QStringList got;
    std::optional<QVariantMap> lastInfo;

    QStringList zetGetEvents() override { return {}; }
    ZetEventTable zetGetEventCallbacks() override
    {
        // Built once and shared by all pages. That works because the entries hold member pointers,
        // not a particular page.
        static const ZetEventTable table{
            {"CRBT_OPER_SETTING", ZetEcbParam::initWithSEL_Range(&Page::onEvent, 0)},
            {"CRBT_OPER_UPLOAD", ZetEcbParam::initWithSEL_Range(&Page::onEvent, 2)},
            {"UIKeyboardWillShowNotification", ZetEcbParam::initWithSEL_Range(&Page::onEvent, 1)},
        };
        return table;
    }
    void onEvent(const plat::Notification& note)
    {
        got << note.name;
        // Stays without a value when the event was posted without user info, which the tests tell
        // apart from an empty map.
        lastInfo = note.userInfo;
    }
};

} // namespace

TEST(ZetEventKit, WatchedSenderRangeZero)
{
    Manager manager;
    Manager other;
    Page page;
    // Subscribes range 1 entries only, so the range 0 event triggered next is not delivered.
    page.zetWatchEvent();
    manager.zetTriggerEvent("CRBT_OPER_SETTING");
    EXPECT_TRUE(page.got.isEmpty());

    page.zetWatchEventObj(&manager);
    // Watching the same sender twice must not double the delivery: one trigger below adds one
    // entry to got.
    page.zetWatchEventObj(&manager);
    manager.zetTriggerEvent_userInfo("CRBT_OPER_SETTING", {{"kCRBTKeyOperation", 7}});
    other.zetTriggerEvent("CRBT_OPER_SETTING");
    // Range 2 is never subscribed.
    manager.zetTriggerEvent("CRBT_OPER_UPLOAD");
    EXPECT_EQ(page.got, QStringList({"CRBT_OPER_SETTING"}));
    ASSERT_TRUE(page.lastInfo);
    EXPECT_EQ(page.lastInfo->value("kCRBTKeyOperation").toInt(), 7);

    page.zetNoWatchEventObj(&manager);
    manager.zetTriggerEvent("CRBT_OPER_SETTING");
    EXPECT_EQ(page.got.size(), 1);
}

TEST(ZetEventKit, AnySenderRangeOne)
{
    Page page;
    Quiet keyboard;
    page.zetWatchEvent();
    keyboard.zetTriggerEvent("UIKeyboardWillShowNotification");
    // The posted object is the page itself, to show that range 1 does not look at who sent the
    // event.
    plat::NotificationCenter::defaultCenter()->postNotification("UIKeyboardWillShowNotification", &page);
    EXPECT_EQ(page.got.size(), 2);
    EXPECT_FALSE(page.lastInfo);
    // A sender that lists nothing gives no subscriptions.
    page.zetWatchEventObj(&keyboard);
    page.zetNoWatchEvent();
    keyboard.zetTriggerEvent("UIKeyboardWillShowNotification");
    EXPECT_EQ(page.got.size(), 2);
}

TEST(ZetEventKit, NamedSubscriptionAndDestroyedReceiver)
{
    Manager manager;
    int calls = 0;
    {
        Page page;
        // Both subscriptions match the manager, so one trigger counts 2. Dropping the one bound to
        // the manager leaves the any-sender one, and the next trigger brings the count to 3.
        page.zetWatchEventName_Object_Callback("custom", &manager, [&](ZetEvent*, const plat::Notification&) { ++calls; });
        page.zetWatchEventName_Object_Callback("custom", nullptr, [&](ZetEvent*, const plat::Notification&) { ++calls; });
        manager.zetTriggerEvent("custom");
        EXPECT_EQ(calls, 2);
        page.zetNoWatchEventName_Object("custom", &manager);
        manager.zetTriggerEvent("custom");
        EXPECT_EQ(calls, 3);
        // Gives the page a table subscription as well, so its destruction has both kinds to undo.
        page.zetWatchEventObj(&manager);
    }
    // The page is gone: nothing is delivered to it.
    manager.zetTriggerEvent("custom");
    manager.zetTriggerEvent("CRBT_OPER_SETTING");
    EXPECT_EQ(calls, 3);
}

TEST(ZetEventKit, DeliveredOnThePostingThread)
{
    Manager manager;
    Page page;
    page.zetWatchEventObj(&manager);
    // Written on the worker and read here. wait() returns after the worker ended, so the value is
    // final when it is tested.
    std::atomic<bool> onWorker{false};
    page.zetWatchEventName_Object_Callback("thread", nullptr, [&](ZetEvent*, const plat::Notification&) {
        onWorker = QThread::currentThread() != qApp->thread();
    });
    QThread* worker = QThread::create([&] { manager.zetTriggerEvent("thread"); });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_TRUE(onWorker);
}
