#include "core/Global.h"
#include "navigation/MainViewController.h"
#include "navigation/PallimorAppDelegate.h"
#include "platform/FolderLock.h"
#include "platform/OpenUrlChannel.h"
#include "platform/Outside.h"
#include "platform/PropertyList.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "platform/UserDefaults.h"
#include "tests/support/AppScenario.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestSupport.h"
#include "tests/support/EndsWithTestProgram.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using plat::UserDefaults;
using test::AppScenario;

namespace {

class OpenUrl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("silent"));
        app.setGuideSeen();
        ASSERT_TRUE(app.launch());
        ASSERT_TRUE(app.waitForNoLoading());
        home = app.home();
    }

    bool open(const QString& url, const QString& source = QStringLiteral("com.example.caller"))
    {
        return app.delegate()->application_openURL_sourceApplication_annotation(url, source);
    }

    bool studioInBody() const
    {
        plat::ViewController* studio = app.hub()->getRingDiyController();
        return studio && home->bodyContent() == studio->view() && home->btnDIY->isSelected();
    }

    QVariantMap lastOutside(const QString& kind) const
    {
        const QVariantList records = plat::Outside::records();
        for (auto it = records.crbegin(); it != records.crend(); ++it)
            if (it->toMap().value(QStringLiteral("kind")).toString() == kind)
                return it->toMap();
        return {};
    }

    AppScenario app;
    MainViewController* home = nullptr;
};

} // namespace

TEST_F(OpenUrl, DiyUrlWithANameOpensTheStudioWithThatTrack)
{
    EXPECT_TRUE(open(QStringLiteral("gtdiy://open?action=diy&name=%E6%88%91%E7%9A%84%E6%AD%8C&code=12"
                                    "&backurl=caller%3A%2F%2Fback%3Fid%3D7"),
                     QStringLiteral("com.example.caller")));
    EXPECT_EQ(UserDefaults::stringValue(Global::kSourceAppIdKey), QStringLiteral("com.example.caller"));
    EXPECT_EQ(UserDefaults::stringValue(Global::kBackUrlKey), QStringLiteral("caller://back?id=7"));
    EXPECT_FALSE(UserDefaults::contains(Global::kUrlKey)) << "the stored URL is taken once parsed";
    ASSERT_TRUE(home->schemaTrack());
    EXPECT_EQ(home->schemaTrack()->trkName, QStringLiteral("我的歌"));
    EXPECT_EQ(home->schemaTrack()->trkID, 12);
    // The studio is pushed and takes the track as its background.
    EXPECT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
}

TEST_F(OpenUrl, NamesFromTheUrlAreMadeSafe)
{
    struct Case
    {
        QString name;
        QString track; // empty: refused, free recording instead
    };
    // The refused names first: a name taken pushes the one studio over the
    // home page, and then it can no longer show in the DIY tab's body.
    const QList<Case> cases{
        {QStringLiteral(".."), QString()},
        {QStringLiteral("%2E"), QString()},
        {QStringLiteral("a%2Fb"), QStringLiteral("a_b")},
        {QStringLiteral("..%2F..%2Fetc%2Fpasswd"), QStringLiteral(".._.._etc_passwd")},
        {QStringLiteral("back%5Cslash"), QStringLiteral("back_slash")},
        {QStringLiteral("nul%00byte"), QStringLiteral("nul_byte")},
    };
    for (const Case& c : cases) {
        open(QStringLiteral("gtdiy://open?action=diy&code=3&name=") + c.name);
        if (c.track.isEmpty()) {
            EXPECT_FALSE(home->schemaTrack()) << c.name.toStdString();
            EXPECT_TRUE(studioInBody()) << c.name.toStdString();
        } else {
            ASSERT_TRUE(home->schemaTrack()) << c.name.toStdString();
            EXPECT_EQ(home->schemaTrack()->trkName, c.track);
        }
    }
}

TEST_F(OpenUrl, QueryRulesOfTheEntry)
{
    // Without a name the studio opens in the body; the tab bookkeeping stays.
    open(QStringLiteral("gtdiy://open?action=diy"));
    EXPECT_TRUE(studioInBody());
    EXPECT_EQ(home->bottomBtnTag(), 0);
    EXPECT_EQ(Global::getCurrentSetupCategory(), 3);
    EXPECT_FALSE(UserDefaults::contains(Global::kBackUrlKey)) << "an absent backurl removes the key";

    // The last of a repeated key wins; another action only stores backurl.
    app.tap(home->btnActivity);
    open(QStringLiteral("gtdiy://open?action=diy&action=share&backurl=x%3A%2F%2Fy"));
    EXPECT_FALSE(home->btnDIY->isSelected());
    EXPECT_EQ(UserDefaults::stringValue(Global::kBackUrlKey), QStringLiteral("x://y"));
    open(QStringLiteral("gtdiy://open?action=share&action=diy"));
    EXPECT_TRUE(studioInBody());

    EXPECT_EQ(MainViewController::schemaParameters(QStringLiteral("gtdiy://a?b?c=1&d=2&e&f=3=4")),
              (QVariantMap{{"c", "1"}, {"d", "2"}, {"f", "3"}}));
}

TEST_F(OpenUrl, OtherSchemesGoToWeChat)
{
    EXPECT_TRUE(lastOutside(QStringLiteral("wechatRegister")).value(QStringLiteral("appId")).toString()
                == QStringLiteral("wx0a1b2c3d4e5f6a7b"));
    EXPECT_TRUE(open(QStringLiteral("wx0a1b2c3d4e5f6a7b://oauth?code=SECRET1")));
    QVariantMap handled = lastOutside(QStringLiteral("wechatHandleOpenURL"));
    EXPECT_TRUE(handled.value(QStringLiteral("handled")).toBool());
    EXPECT_FALSE(handled.value(QStringLiteral("url")).toString().contains(QStringLiteral("SECRET1")));

    EXPECT_FALSE(open(QStringLiteral("https://example.com/x")));
    EXPECT_FALSE(lastOutside(QStringLiteral("wechatHandleOpenURL")).value(QStringLiteral("handled")).toBool());
    EXPECT_FALSE(UserDefaults::contains(Global::kUrlKey));
    EXPECT_FALSE(UserDefaults::contains(Global::kSourceAppIdKey));
}

TEST_F(OpenUrl, ASecondProgramHandsItsUrlToTheRunningOne)
{
    // The running program holds its data folder, as its start does.
    plat::FolderLock::acquire(app.homePath());
    auto* channel = plat::OpenUrlChannel::instance();
    ASSERT_TRUE(channel->listen());
    QObject::connect(channel, &plat::OpenUrlChannel::urlOpened, app.delegate(),
                     &PallimorAppDelegate::application_openURL_sourceApplication_annotation, Qt::UniqueConnection);
    QProcess second;
    test::endsWithTestProgram(second);
    second.start(AppScenario::programPath(),
                 {QStringLiteral("--home"), app.homePath(), QStringLiteral("--server"),
                  QStringLiteral("%1:%2").arg(app.server().host()).arg(app.server().port()), QStringLiteral("--open-url"),
                  QStringLiteral("gtdiy://open?action=diy&name=from%20outside&code=5"), QStringLiteral("--source-app"),
                  QStringLiteral("com.example.other")});
    ASSERT_TRUE(test::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    ASSERT_TRUE(home->schemaTrack());
    EXPECT_EQ(home->schemaTrack()->trkName, QStringLiteral("from outside"));
    EXPECT_EQ(UserDefaults::stringValue(Global::kSourceAppIdKey), QStringLiteral("com.example.other"));
    channel->close();
}

namespace {

struct ProgramRun
{
    int exitCode = -1; // -1: did not end normally
    QByteArray output;
    QByteArray errors;
};

// The program as another process on the same home and server, ending at its
// first painted frame.
ProgramRun runProgram(AppScenario& app, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(plat::Window::exitAtFirstFrameVariable), QStringLiteral("1"));
    QProcess program;
    program.setProcessEnvironment(env);
    test::endsWithTestProgram(program);
    program.start(AppScenario::programPath(),
                  QStringList{QStringLiteral("--home"), app.homePath(), QStringLiteral("--server"),
                              QStringLiteral("%1:%2").arg(app.server().host()).arg(app.server().port())}
                      + arguments);
    ProgramRun run;
    if (!test::waitUntil([&] { return program.state() == QProcess::NotRunning; }, 60000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.output = program.readAllStandardOutput();
    run.errors = program.readAllStandardError();
    return run;
}

QString writeLeftover(const QString& name)
{
    const QString path = Global::getLocalFolder() + u'/' + name;
    QDir().mkpath(Global::getLocalFolder());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("half a save");
    return path;
}

} // namespace

// The documented way to open a link: a program started with it, no other
// one running. Alone on its data folder, it clears what killed saves left.
TEST(OpenUrlColdStart, AProgramStartedWithAUrlShowsTheHomePageAndHandlesIt)
{
    AppScenario app;
    app.setGuideSeen();
    ASSERT_TRUE(app.server().start());
    const QString leftover = writeLeftover(QStringLiteral("Global.json.saving-Xy12Zq"));
    const ProgramRun run = runProgram(app, {QStringLiteral("--open-url"),
                                     QStringLiteral("gtdiy://open?action=diy&name=x&code=5&backurl=caller%3A%2F%2Fback"),
                                     QStringLiteral("--source-app"), QStringLiteral("com.example.caller")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, QByteArray("first frame\n"));
    UserDefaults::reload();
    EXPECT_EQ(UserDefaults::stringValue(Global::kSourceAppIdKey), QStringLiteral("com.example.caller"));
    EXPECT_EQ(UserDefaults::stringValue(Global::kBackUrlKey), QStringLiteral("caller://back"));
    EXPECT_FALSE(QFile::exists(leftover));
}

// The running program's save in progress looks like a killed one's
// leftover: a second program on the same data folder leaves it alone.
TEST_F(OpenUrl, AHandOverLeavesTheRunningProgramsSavesInProgress)
{
    // The running program holds its data folder, as its start does.
    plat::FolderLock::acquire(app.homePath());
    const QString saving = writeLeftover(QStringLiteral("Global.json.saving-Ab12Cd"));
    auto* channel = plat::OpenUrlChannel::instance();
    ASSERT_TRUE(channel->listen());
    QObject::connect(channel, &plat::OpenUrlChannel::urlOpened, app.delegate(),
                     &PallimorAppDelegate::application_openURL_sourceApplication_annotation, Qt::UniqueConnection);
    const ProgramRun run = runProgram(app, {QStringLiteral("--open-url"), QStringLiteral("gtdiy://open?action=diy&name=y&code=6")});
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(home->schemaTrack());
    EXPECT_EQ(home->schemaTrack()->trkName, QStringLiteral("y"));
    EXPECT_TRUE(QFile::exists(saving));
    channel->close();
}

namespace {

// Every file and folder under the folder, each file with its time and bytes,
// one line each, so that a difference names the file.
QStringList snapshot(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isDir()) {
            files << path + QStringLiteral(" folder");
            continue;
        }
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
        files << QStringLiteral("%1 %2 %3")
                     .arg(path)
                     .arg(it.fileInfo().lastModified().toMSecsSinceEpoch())
                     .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    }
    files.sort();
    return files;
}

} // namespace

// One data folder, one program: a second one started on it hands over what
// it was asked, says what became of it and ends, having written nothing
// there. This process stands for the running program: it holds the folder
// and takes URLs, and writes nothing meanwhile.
TEST(OpenUrlSecondProgram, EndsWithAMessageAndWritesNothing)
{
    AppScenario app;
    ASSERT_TRUE(app.prepareProgramRun());
    ASSERT_TRUE(plat::FolderLock::acquire(app.homePath()));
    auto* channel = plat::OpenUrlChannel::instance();
    ASSERT_TRUE(channel->listen());
    QSignalSpy opened(channel, &plat::OpenUrlChannel::urlOpened);
    const QString folder = QDir::toNativeSeparators(app.homePath());
    const QString taken = QStringLiteral("gtdiy://open?action=diy&name=z&code=7");
    struct Case
    {
        const char* what;
        QStringList arguments;
        int exitCode;
        QString says;
        QString opens; // what the running program was handed, if anything
    };
    const QList<Case> cases{
        {"a plain start", {}, 0, QStringLiteral("already runs on the data folder ") + folder, {}},
        {"an empty URL", {QStringLiteral("--open-url"), QString()}, 0,
         QStringLiteral("already runs on the data folder ") + folder, {}},
        // Past the size of a message the running program takes.
        {"a refused URL", {QStringLiteral("--open-url"), QStringLiteral("gtdiy://open?pad=") + QString(70 * 1024, u'a')},
         1, QStringLiteral("refused the URL"), {}},
        {"a URL taken", {QStringLiteral("--open-url"), taken, QStringLiteral("--source-app"), QStringLiteral("com.x")}, 0,
         QStringLiteral("it opens the URL"), taken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        const QStringList before = snapshot(app.homePath());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Were it to start as a program of its own, it would end at its first frame.
        env.insert(QString::fromLatin1(plat::Window::exitAtFirstFrameVariable), QStringLiteral("1"));
        QProcess second;
        second.setProcessEnvironment(env);
        test::endsWithTestProgram(second);
        second.start(AppScenario::programPath(), QStringList{QStringLiteral("--home"), app.homePath()} + c.arguments);
        ASSERT_TRUE(test::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), c.exitCode);
        const QString said = QString::fromLocal8Bit(second.readAllStandardError());
        EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
        EXPECT_TRUE(second.readAllStandardOutput().isEmpty()) << "it did not start a program of its own";
        EXPECT_EQ(snapshot(app.homePath()), before);
        QCoreApplication::processEvents();
        if (c.opens.isEmpty()) {
            EXPECT_EQ(opened.count(), 0);
        } else {
            ASSERT_EQ(opened.count(), 1);
            EXPECT_EQ(opened.at(0).at(0).toString(), c.opens);
        }
    }
    channel->close();
}

namespace {

QString storedSourceApp()
{
    return plat::PropertyList::readFile(plat::UserDefaults::filePath()).toMap().value(Global::kSourceAppIdKey).toString();
}

} // namespace

// A running program too busy to answer (stopped here, as a long launch holds
// it) is handed a URL. The sender waits 10 s for the answer and says what
// became of the URL; the program lives on, opens only a URL whose sender took
// the answer, and ends by SIGTERM with its stores written.
TEST(OpenUrlBusyProgram, TheSenderWaitsTenSecondsAndALateAnswerChangesNothing)
{
    AppScenario app;
    app.setGuideSeen();
    ASSERT_TRUE(app.prepareProgramRun()) << app.server().errorOutput().toStdString();
    QProcess running;
    test::endsWithTestProgram(running, test::ProcessGroup::Own);
    running.start(AppScenario::programPath(), {QStringLiteral("--home"), app.homePath()});
    ASSERT_TRUE(running.waitForStarted());
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return running.state() != QProcess::Running
                   || (app.commandCount(QStringLiteral("check_in")) > 0 && app.commandCount(QStringLiteral("login")) > 0);
        },
        120000));
    ASSERT_EQ(running.state(), QProcess::Running);
    const auto pid = pid_t(running.processId());
    // All it said, so that a failure tells why it ended.
    QByteArray runningSaid;
    auto readRunning = [&] { runningSaid += running.readAllStandardError(); };
    auto hears = [&](const char* text) {
        readRunning();
        return runningSaid.contains(text);
    };

    struct Case
    {
        const char* what;
        bool resumeAt5s; // else once the sender has given up
        int exitCode;
        QString says;
        QString sourceApp;
    };
    const QList<Case> cases{
        {"stopped for 5 s", true, 0, QStringLiteral("it opens the URL"), QStringLiteral("com.example.early")},
        {"stopped past the sender's wait", false, 1, QStringLiteral("did not answer; the URL was not opened"),
         QStringLiteral("com.example.late")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::kill(pid, SIGSTOP);
        QProcess sender;
        QElapsedTimer waited;
        waited.start();
        test::endsWithTestProgram(sender);
        sender.start(AppScenario::programPath(),
                     {QStringLiteral("--home"), app.homePath(), QStringLiteral("--open-url"),
                      QStringLiteral("gtdiy://open?action=diy&name=abc&code=1&backurl="), QStringLiteral("--source-app"),
                      c.sourceApp});
        if (c.resumeAt5s) {
            EXPECT_FALSE(test::waitUntil([&] { return sender.state() == QProcess::NotRunning; }, 5000))
                << "still waiting for the answer";
            ::kill(pid, SIGCONT);
        }
        ASSERT_TRUE(test::waitUntil([&] { return sender.state() == QProcess::NotRunning; }, 60000));
        if (!c.resumeAt5s) {
            EXPECT_GE(waited.elapsed(), 10000);
            ::kill(pid, SIGCONT);
            // Its answer finds the sender gone.
            EXPECT_TRUE(test::waitUntil(
                [&] { return running.state() != QProcess::Running || hears("did not wait for the answer"); }, 60000));
        }
        EXPECT_EQ(sender.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(sender.exitCode(), c.exitCode);
        const QString said = QString::fromLocal8Bit(sender.readAllStandardError());
        EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
        readRunning();
        ASSERT_EQ(running.state(), QProcess::Running) << runningSaid.toStdString();
    }
    EXPECT_EQ(storedSourceApp(), QStringLiteral("com.example.early")) << "only the URL taken in time was opened";

    const QString global = Global::getLocalFolder() + u'/' + Global::kGlobalFileName;
    QFile::remove(global);
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(running.waitForFinished(120000));
    EXPECT_EQ(running.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(running.exitCode(), 0) << (runningSaid + running.readAllStandardError()).right(3000).toStdString();
    EXPECT_EQ(plat::PropertyList::readFile(global).typeId(), QMetaType::QVariantMap) << "its stores written at its end";
    EXPECT_EQ(storedSourceApp(), QStringLiteral("com.example.early"));
}

// A program that cannot listen for URLs from other programs on its data
// folder says so as it starts, and runs on.
TEST(OpenUrlCannotListen, AProgramSaysSoAtItsStart)
{
    AppScenario app;
    app.setGuideSeen();
    ASSERT_TRUE(app.server().start());
    QTemporaryDir runtime;
    const QByteArray runtimePath = QFile::encodeName(runtime.path());
    const test::ScopedVariable variable("XDG_RUNTIME_DIR", &runtimePath);
    const QString folder = plat::OpenUrlChannel::socketFolder();
    struct Case
    {
        const char* what;
        QFile::Permissions folderMode;
        bool held; // another listener has the socket's name
        QString says;
    };
    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QList<Case> cases{
        {"a folder open to others", own | QFile::ReadOther | QFile::ExeOther, false, folder},
        {"a name held by another listener", own, true, plat::OpenUrlChannel::serverName()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::setPermissions(folder, c.folderMode));
        QLocalServer other;
        if (c.held) {
            ASSERT_TRUE(other.listen(plat::OpenUrlChannel::serverName()));
        }
        const ProgramRun run = runProgram(app, {});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, QByteArray("first frame\n"));
        const QString said = QString::fromLocal8Bit(run.errors);
        EXPECT_TRUE(said.contains(QStringLiteral("takes no URLs from other programs on this data folder: ")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
    }
}
