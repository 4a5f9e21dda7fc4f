/*
 * Exercises the platform services one by one: ciphers and digests, regular expressions,
 * notifications, calls deferred to the main thread, the operation queue, and the records kept on
 * disk. Tests that write records first make a TempHome, so that each reads back its own. Threaded
 * tests share atomics or wait for the worker before they look at plain variables. The last pair
 * works across processes: one test starts this same program again to run the other alone and
 * judges how it exits.
 */
#include "platform/Analytics.h"
#include "platform/Crypto.h"
#include "platform/JsonLines.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/OperationQueue.h"
#include "platform/Outside.h"
#include "platform/Regex.h"
#include "platform/Settings.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EndsWithTestProgram.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

TEST(Crypto, AesEcbWithoutPaddingRoundTrip)
{
    const QByteArray key(32, 'k');
    // Twice the same 16 characters, so the input fills exactly two blocks and both blocks are
    // equal.
    const QByteArray plain("exactly sixteen!exactly sixteen!");
    const auto cipher = plat::Crypto::aes256EcbEncrypt(key, plain);
    ASSERT_TRUE(cipher);
    // No padding is added: 32 bytes in, 32 bytes out.
    EXPECT_EQ(cipher->size(), 32);
    // ECB: equal blocks encipher equally.
    EXPECT_EQ(cipher->left(16), cipher->mid(16));
    EXPECT_EQ(*plat::Crypto::aes256EcbDecrypt(key, *cipher), plain);
    // Without padding, 11 bytes cannot fill a block, so the call gives no value instead of a short
    // or stretched result.
    EXPECT_FALSE(plat::Crypto::aes256EcbEncrypt(key, "not a block"));
    EXPECT_FALSE(plat::Crypto::aes256EcbEncrypt("short key", plain));
}

TEST(Crypto, TripleDesPadsToTheNextBlock)
{
    // Trailing spaces bring the key to the 24 bytes that triple DES takes.
    const QByteArray key("Qm4xTr8vLp2sHd6Yb       ");
    const QByteArray iv("12345678");
    for (int n : {0, 7, 8, 15, 16}) {
        const QByteArray plain(n, 'a');
        const auto cipher = plat::Crypto::tripleDesCbcEncrypt(key, iv, plain);
        ASSERT_TRUE(cipher);
        // Padding is added even to whole blocks, so that decryption can tell it from data: 0 and 7
        // bytes give 8, 8 and 15 give 16, and 16 gives 24.
        EXPECT_EQ(cipher->size(), (n / 8 + 1) * 8) << n;
        EXPECT_EQ(*plat::Crypto::tripleDesCbcDecrypt(key, iv, *cipher), plain);
    }
    // A vector of another length is refused, an empty one too (not zeros).
    for (const QByteArray& bad : {QByteArray(), QByteArray("1234567"), QByteArray("123456789")}) {
        EXPECT_FALSE(plat::Crypto::tripleDesCbcEncrypt(key, bad, "a")) << bad.size();
        // The input is one whole block, so its length gives no cause for refusal.
        EXPECT_FALSE(plat::Crypto::tripleDesCbcDecrypt(key, bad, QByteArray(8, 'x'))) << bad.size();
    }
}

TEST(Crypto, Base64AndMd5)
{
    // 16 bytes are five groups of three and one byte over, hence the two padding signs.
    EXPECT_EQ(plat::Crypto::base64Encode("any carnal pleas"), "YW55IGNhcm5hbCBwbGVhcw==");
    EXPECT_EQ(*plat::Crypto::base64Decode("YW55IGNhcm5hbCBwbGVhcw=="), "any carnal pleas");
    // Characters outside the alphabet make decoding fail; Qt's own decoder skips them by default.
    EXPECT_FALSE(plat::Crypto::base64Decode("@@@"));
    EXPECT_EQ(plat::Crypto::md5HexUpper("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(plat::Crypto::md5HexLower("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Crypto, Ed25519VerifiesOnlyTheSignedBytes)
{
    // RFC 8032, test 2.
    const QByteArray pub = QByteArray::fromHex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
    const QByteArray msg = QByteArray::fromHex("72");
    const QByteArray sig = QByteArray::fromHex(
        "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
        "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
    EXPECT_TRUE(plat::Crypto::verifyEd25519(pub, msg, sig));
    // The signed byte 0x72 is the letter r, so s differs from it in a single bit.
    EXPECT_FALSE(plat::Crypto::verifyEd25519(pub, "s", sig));
    // An Ed25519 public key has 32 bytes; one fewer must be refused.
    EXPECT_FALSE(plat::Crypto::verifyEd25519(pub.left(31), msg, sig));
}

TEST(Regex, MatchCaptureReplace)
{
    // matches looks for the pattern anywhere in the text, while matchesWhole also rejects text
    // around it, here the leading "tel ".
    EXPECT_TRUE(plat::Regex::matches("1[3-9]\\d{9}", "tel 13800138000"));
    EXPECT_FALSE(plat::Regex::matchesWhole("1[3-9]\\d{9}", "tel 13800138000"));
    EXPECT_TRUE(plat::Regex::matchesWhole("\\p{Han}+", "铃声"));
    // The whole match comes first, then the groups in order.
    EXPECT_EQ(plat::Regex::capture("(\\w+)@(\\w+)", "mail bob@host now"), QStringList({"bob@host", "bob", "host"}));
    // There is no x in the text, so the list is empty; a match would have put at least the whole
    // match in it.
    EXPECT_TRUE(plat::Regex::capture("x(y)?", "abc").isEmpty());
    EXPECT_EQ(plat::Regex::findAll("\\d+", "a1b22c333"), QStringList({"1", "22", "333"}));
    // The groups take 138 and 8000 and the four digits between them, 0013, are replaced.
    EXPECT_EQ(plat::Regex::replaceAll("(\\d{3})\\d{4}(\\d{4})", "13800138000", "$1xxxx$2"), "138xxxx8000");
    // An invalid pattern neither matches nor changes anything.
    EXPECT_FALSE(plat::Regex::matches("(", "("));
    // The text contains the pattern's bracket, so taking a broken pattern literally would show up
    // as "axb".
    EXPECT_EQ(plat::Regex::replaceAll("(", "a(b", "x"), "a(b");
}

namespace {

// Not a QObject, so nothing announces its end: its registrations have to be removed by hand.
struct Recorder
{
    QStringList seen;
};

} // namespace

TEST(NotificationCenter, SenderFilterAndExactRemoval)
{
    plat::NotificationCenter center;
    Recorder r;
    // The senders are mere addresses; their values play no part.
    int senderA = 0, senderB = 0;
    center.addObserver(&r, "e", nullptr, [&](const plat::Notification& n) { r.seen << "any:" + n.name; });
    center.addObserver(&r, "e", &senderA, [&](const plat::Notification&) { r.seen << "A"; });
    center.postNotification("e", &senderB);
    center.postNotification("e", &senderA, QVariantMap{{"k", 1}});
    // The post from senderB reaches only the observer without a sender filter; the one from
    // senderA reaches both, in the order they were added.
    EXPECT_EQ(r.seen, QStringList({"any:e", "any:e", "A"}));

    r.seen.clear();
    // Naming the sender removes that one registration and leaves the unfiltered one of the same
    // observer in place.
    center.removeObserver(&r, "e", &senderA);
    center.postNotification("e", &senderA);
    EXPECT_EQ(r.seen, QStringList({"any:e"}));
    // Without a name or sender, everything the observer registered goes.
    center.removeObserver(&r);
    center.postNotification("e", &senderA);
    EXPECT_EQ(r.seen.size(), 1);
}

TEST(NotificationCenter, UserInfoAbsentOrPresent)
{
    plat::NotificationCenter center;
    Recorder r;
    // An optional tells a post without user info from one with an empty map.
    std::optional<QVariantMap> last;
    center.addObserver(&r, "e", nullptr, [&](const plat::Notification& n) { last = n.userInfo; });
    center.postNotification("e", nullptr);
    EXPECT_FALSE(last.has_value());
    center.postNotification("e", nullptr, QVariantMap{{"k", "v"}});
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->value("k").toString(), "v");
}

TEST(NotificationCenter, DestroyedQObjectIsRemoved)
{
    plat::NotificationCenter center;
    int calls = 0;
    auto* receiver = new QObject;
    center.addObserver(receiver, "e", nullptr, [&](const plat::Notification&) { ++calls; });
    center.postNotification("e", nullptr);
    delete receiver;
    center.postNotification("e", nullptr);
    EXPECT_EQ(calls, 1);
    // The count is checked too, because a delivery that stays out does not prove that the entry is
    // gone.
    EXPECT_EQ(center.observerCount(receiver), 0);
}

TEST(NotificationCenter, PostsFromWorkerThreadsWhileRegistering)
{
    plat::NotificationCenter center;
    std::atomic<int> delivered{0};
    std::atomic<bool> stop{false};
    Recorder r;
    QThread* poster = QThread::create([&] {
        while (!stop)
            center.postNotification("e", nullptr);
    });
    poster->start();
    // Adds and removes against a thread that posts without pause, so that registration and
    // delivery overlap.
    for (int i = 0; i < 200; ++i) {
        center.addObserver(&r, "e", nullptr, [&](const plat::Notification&) { ++delivered; });
        center.removeObserver(&r);
    }
    // The registrations in the loop may be too brief to catch a post. This one stays until a
    // delivery has been seen.
    center.addObserver(&r, "e", nullptr, [&](const plat::Notification&) { ++delivered; });
    EXPECT_TRUE(test::waitUntil([&] { return delivered > 0; }));
    center.removeObserver(&r);
    // Read while the poster is still running: stopping it first would hide a delivery that came
    // after the removal.
    const int after = delivered;
    stop = true;
    // The thread must have ended before it is deleted and before the final count is compared.
    poster->wait();
    delete poster;
    // Removal waits for a running delivery, so nothing arrives after it.
    EXPECT_EQ(delivered, after);
}

TEST(MainThread, DelayedCallsDieWithTheirReceiverOrCancel)
{
    int ran = 0;
    auto* receiver = new QObject;
    plat::MainThread::callLater(receiver, 0, [&] { ++ran; });
    // Each call adds a different amount, so a wrong total tells which one ran: 101 here, 11 for
    // the call whose receiver is deleted.
    plat::DelayedCall cancelled = plat::MainThread::callLater(receiver, 0, [&] { ran += 100; });
    cancelled.cancel();
    EXPECT_FALSE(cancelled.isPending());
    EXPECT_TRUE(test::waitUntil([&] { return ran == 1; }));

    plat::MainThread::callLater(receiver, 0, [&] { ran += 10; });
    // Deleted before events are processed again, so the call is still waiting when its receiver
    // goes.
    delete receiver;
    auto* marker = new QObject;
    bool markerRan = false;
    // Due 5 ms after a call that was due at once; by the time it has run, the dead receiver's call
    // would have had its turn.
    plat::MainThread::callLater(marker, 5, [&] { markerRan = true; });
    EXPECT_TRUE(test::waitUntil([&] { return markerRan; }));
    delete marker;
    EXPECT_EQ(ran, 1);
}

TEST(MainThread, CancelAllAndPostFromWorker)
{
    QObject receiver;
    int ran = 0;
    plat::MainThread::callLater(&receiver, 0, [&] { ++ran; });
    plat::MainThread::callLater(&receiver, 0, [&] { ++ran; });
    plat::MainThread::cancelAll(&receiver);

    std::atomic<bool> onMain{false};
    QThread* worker = QThread::create([&] {
        plat::MainThread::post(&receiver, [&] { onMain = plat::MainThread::isMainThread(); });
        plat::MainThread::runAndWait([&] { ++ran; });
    });
    worker->start();
    // The posted call needs this thread's events to be processed, so blocking in wait() right away
    // would leave it undelivered. The worker has finished only once runAndWait has returned, so
    // its increment is in as well.
    EXPECT_TRUE(test::waitUntil([&] { return onMain.load() && worker->isFinished(); }));
    worker->wait();
    delete worker;
    // The two cancelled calls add nothing; the one is from runAndWait.
    EXPECT_EQ(ran, 1);
}

// One test: the first frame is shown once in a program's life.
TEST(MainThread, CallsHeldForTheFirstFrameRunInOrderOnceItIsShownOrAfterTheBound)
{
    QStringList ran;
    QObject receiver;
    // Nothing is being held yet, so the call runs before afterFirstFrame returns.
    plat::MainThread::afterFirstFrame(&receiver, [&] { ran << QStringLiteral("not held"); });
    EXPECT_EQ(ran, QStringList{QStringLiteral("not held")});

    // A window the window system never shows holds the calls a second at most.
    ran.clear();
    plat::MainThread::holdUntilFirstFrame();
    plat::MainThread::afterFirstFrame(&receiver, [&] { ran << QStringLiteral("bounded"); });
    QThread* worker = QThread::create([&] {
        // Appending from the worker does not race with this thread, which sits in wait() until the
        // worker is done.
        plat::MainThread::afterFirstFrame(&receiver, [&] { ran << QStringLiteral("worker"); });
    });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_EQ(ran, QStringList{QStringLiteral("worker")}) << "only the main thread's calls are held";
    // The 10 seconds leave a slow machine ample room beyond the one second bound.
    EXPECT_TRUE(test::waitUntil([&] { return ran.size() == 2; }, 10000));
    EXPECT_EQ(ran.last(), QStringLiteral("bounded"));

    ran.clear();
    // Running into the bound does not use up the hold: until a frame is shown, calls can be held
    // again.
    plat::MainThread::holdUntilFirstFrame();
    auto* gone = new QObject;
    plat::MainThread::afterFirstFrame(&receiver, [&] { ran << QStringLiteral("first"); });
    plat::MainThread::afterFirstFrame(gone, [&] { ran << QStringLiteral("gone"); });
    plat::MainThread::afterFirstFrame(&receiver, [&] { ran << QStringLiteral("second"); });
    // Deleting the receiver drops its held call and leaves the order of the others as it was.
    delete gone;
    EXPECT_TRUE(ran.isEmpty());
    // Runs the held calls before it returns, so the check needs no event loop.
    plat::MainThread::firstFrameShown();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    ran.clear();
    // Once the frame has been shown, asking for a hold has no effect.
    plat::MainThread::holdUntilFirstFrame();
    plat::MainThread::afterFirstFrame(&receiver, [&] { ran << QStringLiteral("after"); });
    EXPECT_EQ(ran, QStringList{QStringLiteral("after")}) << "the frame is shown: nothing waits any more";
}

TEST(OperationQueue, WidthBoundsConcurrencyAndOperationsRunEventLoops)
{
    plat::OperationQueue queue(2);
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    std::atomic<int> done{0};
    for (int i = 0; i < 6; ++i)
        queue.addOperation([&] {
            const int now = ++running;
            int seen = peak;
            // Raises peak to now unless it is already as high. A failed exchange loads the current
            // peak into seen, so the loop ends as soon as another operation has stored an equal or
            // larger number.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {}
            // The nested loop ends only if timers work on the queue's thread, and its 5 ms give
            // the operations time to overlap.
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
            --running;
            ++done;
        });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(done, 6);
    // An upper bound only: the scheduler need not ever let two operations overlap.
    EXPECT_LE(peak, 2);
}

TEST(Analytics, HitsAreWrittenWithoutSecrets)
{
    test::TempHome home;
    auto* tracker = plat::Analytics::instance();
    tracker->startTrackerWithAccountID_dispatchPeriod("UA-100000-01", 10);
    // Read from the settings, so the check follows whatever key is in use.
    const QString key = plat::Settings::value("signkey");
    tracker->trackPageview("首页/设置");
    // The key goes into the action and a query into the label: two places where a secret could
    // slip into the file.
    tracker->trackEvent("login", "failed " + key, "http://127.0.0.1:8808/x?hash=ABC&pwd=1", 0);
    // Nothing until the dispatch or a flush.
    EXPECT_FALSE(QFile::exists(plat::Analytics::filePath()));
    ASSERT_TRUE(tracker->flush());
    const QVariantList hits = plat::Analytics::records();
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0].toMap().value("page").toString(), "首页/设置");
    const QVariantMap event = hits[1].toMap();
    // The address is cut at the question mark, which takes hash and pwd away together.
    EXPECT_EQ(event.value("label").toString(), "http://127.0.0.1:8808/x");
    EXPECT_FALSE(event.value("action").toString().contains(key));
    EXPECT_EQ(event.value("account").toString(), "UA-100000-01");
}

// A test's new home is a program started afresh: the tracker writes at once
// again, and hits an earlier test left waiting never reach the new home.
TEST(Analytics, ANewHomeTakesNoHitOfTheLastOne)
{
    auto* tracker = plat::Analytics::instance();
    {
        // This home ends with the hit still waiting, as a period is set and nothing flushes it.
        test::TempHome earlier;
        tracker->startTrackerWithAccountID_dispatchPeriod("UA-100000-01", 10);
        tracker->trackPageview("首页");
    }
    test::TempHome home;
    tracker->trackPageview("设置");
    // Read without a flush: the one record shows both that the new hit was written at once and
    // that the older one was dropped.
    const QVariantList hits = plat::Analytics::records();
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].toMap().value("page").toString(), "设置");
}

TEST(JsonLines, AppendKeepsEarlierLinesAndStepsOverATornOne)
{
    struct Case
    {
        const char* name;
        QByteArray before; // the file's bytes before the append; null: no file
        QStringList kinds; // what reads back after appending "new"
    };
    const QList<Case> cases = {
        {"no file yet", QByteArray(), {"new"}},
        {"empty file", QByteArray(""), {"new"}},
        {"whole lines", QByteArray("{\"kind\":\"a\"}\n{\"kind\":\"b\"}\n"), {"a", "b", "new"}},
        // A crash midway through a write leaves the last line cut short.
        {"torn last line", QByteArray("{\"kind\":\"a\"}\n{\"kind\":\"b"), {"a", "new"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        const QString path = home.path() + "/records.jsonl";
        if (!c.before.isNull()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.before);
        }
        // After the torn line the new record has to begin on a line of its own, or both would be
        // unreadable. Reading then skips the torn b and gives a, new.
        ASSERT_TRUE(plat::JsonLines::append(path, plat::JsonLines::line({{"kind", "new"}})));
        QStringList kinds;
        for (const QVariant& record : plat::JsonLines::read(path))
            kinds << record.toMap().value("kind").toString();
        EXPECT_EQ(kinds, c.kinds);
        // A second append lands on its own line after the first.
        ASSERT_TRUE(plat::JsonLines::append(path, plat::JsonLines::line({{"kind", "next"}})));
        // For the torn file that is a, new and next: three records, with the torn line still not
        // counted.
        EXPECT_EQ(plat::JsonLines::read(path).size(), c.kinds.size() + 1);
    }
}

TEST(Outside, RecordsRequestsAndRefusesUnknownSchemes)
{
    test::TempHome home;
    EXPECT_TRUE(plat::Outside::openUrl("https://example.org/a?b=1"));
    // The number is reduced to its digits and what follows the semicolon is dropped, as the
    // recorded address shows below.
    EXPECT_TRUE(plat::Outside::openUrl("tel:138-0013 8000;ext"));
    EXPECT_FALSE(plat::Outside::openUrl("file:///etc/passwd"));
    EXPECT_FALSE(plat::Outside::openUrl("javascript:alert(1)"));
    plat::Outside::requestHomeScreenRestart();
    const QVariantList records = plat::Outside::records();
    // Two addresses and the restart: the refused schemes leave no record.
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].toMap().value("url").toString(), "https://example.org/a?b=1");
    EXPECT_EQ(records[1].toMap().value("url").toString(), "tel:13800138000");
    EXPECT_EQ(records[2].toMap().value("kind").toString(), "restartHomeScreen");
}

namespace {

// Made before the center is first used, so destroyed after the center's own
// statics at exit, as a player held by a static is.
struct PostsAtExit
{
    ~PostsAtExit() { plat::NotificationCenter::defaultCenter()->postNotification(QStringLiteral("atExit"), this); }
};

} // namespace

// Run only as a child of the test below.
TEST(NotificationCenterChild, DISABLED_PostsFromAStaticAtExit)
{
    // Built before this process first asks for the default center. Statics are destroyed in
    // reverse order, which is why its destructor posts last.
    static PostsAtExit poster;
    int seen = 0;
    plat::NotificationCenter::defaultCenter()->addObserver(&seen, QStringLiteral("now"), nullptr,
                                                            [&](const plat::Notification&) { ++seen; });
    plat::NotificationCenter::defaultCenter()->postNotification(QStringLiteral("now"), nullptr);
    // The observer refers to a local variable, so it must go before the function returns and the
    // exit post is made.
    plat::NotificationCenter::defaultCenter()->removeObserver(&seen);
    EXPECT_EQ(seen, 1);
}

TEST(NotificationCenter, APostFromAStaticAtExitEndsTheProgramCleanly)
{
    QProcess child;
    // Error output is merged in, so whatever a dying child prints appears in the failure message.
    child.setProcessChannelMode(QProcess::MergedChannels);
    test::endsWithTestProgram(child);
    // The filter gives the child this one test, so no other test has used the default center
    // before the static is built.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=NotificationCenterChild.DISABLED_PostsFromAStaticAtExit"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    // Checked apart from the exit code, which has no meaning after a crash.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A filter that matches no test could also end with code 0, so the output must show that one
    // test ran and passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
