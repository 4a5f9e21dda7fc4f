/*
 * Checks that the program writes its stores when it leaves the foreground or ends, and that the
 * next launch can read them. Stores are deleted before a step whose writing is checked, so a file
 * found afterwards comes from that step. Two tests set AppLifecycle states inside this process,
 * one looking at the files and one at the order of the signals; the last runs the whole program as
 * a child and ends it from outside.
 */
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "navigation/PallimorAppDelegate.h"
#include "platform/AppLifecycle.h"
#include "platform/OpenUrlChannel.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "playback/DownList.h"
#include "tests/support/AppScenario.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EndsWithTestProgram.h"
#include "tests/support/ScopedVariable.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using test::AppScenario;

namespace {

// Every store the program keeps: Global's state, the download list and the
// local record lists.
QStringList storeFiles()
{
    // Global's own file has to stay first: expectStoresWritten takes first() to read the user from
    // it. The folder is asked for on each call, so the paths follow the home in use.
    const QString local = Global::getLocalFolder() + u'/';
    return {local + Global::kGlobalFileName, DownList::filePath(), local + LocalRecordManager::kDownFile,
            local + LocalRecordManager::kDiyFile, local + LocalRecordManager::kTemplateFile};
}

void removeStores()
{
    for (const QString& path : storeFiles())
        QFile::remove(path);
    plat::UserDefaults::remove(Global::kCheckinTerminateKey);
}

void expectStoresWritten(const char* when)
{
    for (const QString& path : storeFiles())
        EXPECT_TRUE(QFileInfo::exists(path)) << when << ": " << path.toStdString();
    // Global's state is a property list that names the signed-in user.
    const QVariantMap global = plat::PropertyList::readFile(storeFiles().first()).toMap();
    EXPECT_EQ(global.value(QStringLiteral("PUid")).toString(), QStringLiteral("42")) << when;
    // Reads the defaults from disk again, so a value held only in memory does not pass.
    plat::UserDefaults::reload();
    EXPECT_FALSE(plat::UserDefaults::stringValue(Global::kCheckinTerminateKey).isEmpty()) << when;
}

} // namespace

TEST(LeavingForeground, ResignBackgroundAndQuitEachWriteTheStoresThatARelaunchFinds)
{
    AppScenario app;
    app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("fail"));
    ASSERT_TRUE(app.launch());
    app.advance(0);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("check_in")));
    // A user who signed in with a password, kept across launches.
    Global::setLogin_puid_pwd_rem(QStringLiteral("13800000000"), QStringLiteral("42"), QStringLiteral("pw"), true);
    auto* life = plat::AppLifecycle::instance();

    removeStores();
    life->setState(Qt::ApplicationInactive); // the window lost focus
    expectStoresWritten("resign");

    removeStores();
    life->setState(Qt::ApplicationHidden); // minimised
    expectStoresWritten("background");

    life->setState(Qt::ApplicationActive);
    // 61 s pass so that the time stamped at quitting can differ from the one stored on minimising;
    // equal stamps would hide a missing write.
    app.advance(61000);
    const QString before = plat::UserDefaults::stringValue(Global::kCheckinTerminateKey);
    ASSERT_TRUE(app.relaunch()); // quitting first: terminate stamps the time
    EXPECT_NE(plat::UserDefaults::stringValue(Global::kCheckinTerminateKey), before);
    EXPECT_EQ(Global::loginName(), QStringLiteral("13800000000")) << "the relaunch reads the saved state";
}

// A jump from active straight to hidden still gives resign before background. Inactive after
// suspended counts as coming forward, so it gives foreground and no second resign. Each case ends
// active, which is where the next one starts.
TEST(LeavingForeground, LifeCycleStatesGiveThePhonesEntries)
{
    struct Case
    {
        QList<Qt::ApplicationState> states;
        QStringList entries;
    };
    const QList<Case> cases{
        {{Qt::ApplicationInactive, Qt::ApplicationActive}, {"resign", "active"}},
        {{Qt::ApplicationHidden, Qt::ApplicationActive}, {"resign", "background", "foreground", "active"}},
        {{Qt::ApplicationInactive, Qt::ApplicationSuspended, Qt::ApplicationInactive, Qt::ApplicationActive},
         {"resign", "background", "foreground", "active"}},
        {{Qt::ApplicationActive}, {}},
    };
    auto* life = plat::AppLifecycle::instance();
    QStringList entries;
    // Declared after entries, so it is destroyed first and takes the connections with it: the
    // lifecycle object outlives the test and must not call lambdas that refer to a dead list.
    QObject receiver;
    QObject::connect(life, &plat::AppLifecycle::willResignActive, &receiver, [&] { entries << "resign"; });
    QObject::connect(life, &plat::AppLifecycle::didEnterBackground, &receiver, [&] { entries << "background"; });
    QObject::connect(life, &plat::AppLifecycle::willEnterForeground, &receiver, [&] { entries << "foreground"; });
    QObject::connect(life, &plat::AppLifecycle::didBecomeActive, &receiver, [&] { entries << "active"; });
    for (const Case& c : cases) {
        entries.clear();
        for (Qt::ApplicationState state : c.states)
            life->setState(state);
        EXPECT_EQ(entries, c.entries);
    }
}

namespace {

class EndingBySignal : public ::testing::TestWithParam<int>
{
};

QStringList filesNamed(const QString& root, const QString& pattern)
{
    QStringList found;
    QDirIterator it(root, {pattern}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

// The whole program in a process of its own on the scenario's home and
// server, ended by a logout, a shutdown, kill or Ctrl+C.
TEST_P(EndingBySignal, SavesEveryStoreAsAQuitDoesAndARelaunchReadsThem)
{
    // A runtime folder of the program's own: nothing else listens there.
    QTemporaryDir runtime;
    const QByteArray runtimePath = QFile::encodeName(runtime.path());
    // Set before the program starts, as a child inherits the environment, and seen by this process
    // too, so serverName() below gives the path the child listens on.
    const test::ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", &runtimePath);
    AppScenario app;
    app.setGuideSeen();
    ASSERT_TRUE(app.prepareProgramRun()) << app.server().errorOutput().toStdString();
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    test::endsWithTestProgram(program);
    program.start(AppScenario::programPath(), {QStringLiteral("--home"), app.homePath()});
    ASSERT_TRUE(program.waitForStarted());
    // Launched, signed in, the launch's three tones fetched: the program is
    // in its event loop with nothing left to save on its own.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // A program that died ends the wait at once, and the state check after it reports that
            // instead of a two-minute timeout.
            return program.state() != QProcess::Running
                   || (app.commandCount(QStringLiteral("check_in")) > 0 && app.commandCount(QStringLiteral("login")) > 0
                       && app.audioFetched().size() >= 3);
        },
        120000));
    ASSERT_EQ(program.state(), QProcess::Running);
    for (const QString& path : storeFiles())
        QFile::remove(path);

    const QString handOver = plat::OpenUrlChannel::serverName();
    ASSERT_TRUE(QFileInfo::exists(handOver)) << handOver.toStdString();

    ::kill(pid_t(program.processId()), GetParam());
    ASSERT_TRUE(program.waitForFinished(120000));
    // A signal left to its default action would end the program as a crash exit; a normal exit
    // with 0 shows it was caught and turned into a quit.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(handOver)) << "the hand-over socket ends with the program";
    EXPECT_EQ(QDir(runtime.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{})
        << "the program's runtime folder stays";
    // Existing is not enough: a store cut short while being written would not parse to a map.
    for (const QString& path : storeFiles())
        EXPECT_EQ(plat::PropertyList::readFile(path).typeId(), QMetaType::QVariantMap) << path.toStdString();
    // Read straight from the file, because it was the child and not this process that wrote the
    // value.
    const QString ended = plat::PropertyList::readFile(plat::UserDefaults::filePath())
                              .toMap()
                              .value(Global::kCheckinTerminateKey)
                              .toString();
    EXPECT_FALSE(ended.isEmpty());

    // A relaunch reads every store: none is set aside as unreadable.
    ASSERT_TRUE(app.launch());
    EXPECT_EQ(plat::UserDefaults::stringValue(Global::kCheckinTerminateKey), ended);
    EXPECT_EQ(filesNamed(app.homePath(), QStringLiteral("*.bad")), QStringList());
}

// The names come out as TERM, HUP and INT, since sigabbrev_np leaves off SIG. It returns null for
// a number it does not know, from which no std::string can be made, so values added here must be
// known signals.
INSTANTIATE_TEST_SUITE_P(Signals, EndingBySignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });
