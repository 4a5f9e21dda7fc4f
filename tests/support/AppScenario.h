#pragma once

#include "tests/support/RingServerProcess.h"
#include "tests/support/TempHome.h"

#include <QPointF>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

class MainViewController;
class PallimorAppDelegate;
class RootViewController;
class QWidget;
namespace plat {
class TableView;
class ViewController;
class Window;
} // namespace plat

namespace test {

// The whole program in this process, offscreen, on a fresh data home and
// against ringserver on a free port (lent the audio and pictures that earlier
// servers made, see GeneratedFiles), on the program clock in manual time.
//
//   AppScenario app;
//   app.setProfileValue("pushBehaviour", "silent");   // before launch
//   ASSERT_TRUE(app.launch());
//   ASSERT_TRUE(app.waitForCommand("get_adlist"));
//   app.advance(40000);                                 // the first login falls due
//   app.tap(app.home()->btnDIY);
//   EXPECT_TRUE(app.waitForTopPage("PageRingDIY"));
//
// Animations are instant; a test that wants them switches them back on.
// Pages of other subsystems are wired in with PageRegistry::add before the
// launch (the home page takes its embedded pages when it loads).
class AppScenario
{
public:
    AppScenario();
    ~AppScenario();
    AppScenario(const AppScenario&) = delete;
    AppScenario& operator=(const AppScenario&) = delete;

    // Before launch: a device-profile value for this run (push behaviour,
    // screen height ...).
    void setProfileValue(const QString& key, const QVariant& value);
    // Before launch: the device profile file given with --profile.
    void setProfileFile(const QString& path) { m_profileFile = path; }
    // Before launch: the user has already been through this version's guide,
    // so the home page is what the launch shows.
    void setGuideSeen();
    // Before launch: options for the server's command line (fault switches).
    void setServerArgs(const QStringList& args) { m_serverArgs = args; }
    // Before launch: the device registered for push on an earlier run as the
    // server's demo user with a verified number (ring-back tone and DIY
    // functions open, library limit 10): the first login carries its token.
    void setVerifiedUser();
    // Before launch: the device registered for push with this token (hex)
    // on an earlier run: the first login carries it, so the token's user
    // signs in.
    void setPushToken(const QString& hex);
    // The token as the program keeps it and sends it with a login.
    static QString pushTokenText(const QString& hex);
    // Starts the server (once) and the program with the launch options, as a
    // fresh process would (caches forgotten, files kept); the window is shown.
    // False when the server or the window did not come up.
    bool launch(const QVariantMap& launchOptions = {});
    // Ends the program as a quit would (terminate), then starts it again on
    // the same data home, as a fresh process would find it.
    bool relaunch(const QVariantMap& launchOptions = {});
    // Ends the program without the terminate entry (a crash or a kill).
    void shutDown();
    // Launches on the home page (the guide seen) and waits until the launch's
    // login has signed in; the verified user also until the carrier's
    // information came. Loading notices may still show.
    ::testing::AssertionResult launchSignedIn();

    PallimorAppDelegate* delegate() const { return m_delegate.get(); }
    RootViewController* hub() const;
    MainViewController* home() const;
    plat::Window* window() const;
    RingServerProcess& server() { return m_server; }
    QString homePath() const { return m_home.path(); }

    // Moves the program clock forward, running what falls due, then lets
    // queued events run.
    void advance(qint64 ms);

    // The server's request log, and the command (or path) of each line, in order.
    QStringList requestLog() const;
    QStringList commands() const;
    int commandCount(const QString& command) const;
    // The query of each logged request whose command or path starts with
    // `what`, decoded, in order.
    QStringList loggedQueries(const QString& what) const;
    // Changes one of the server's faults while it runs (it was started with
    // --test-control).
    bool setServerOption(const QString& name, const QString& value);
    // What the program handed to the outside so far of one kind (an SMS, an
    // address opened ...), in order.
    static QVariantList outsideRecords(const QString& kind);
    // The audio files the server has served, in order.
    QStringList audioFetched() const;
    // Spins the event loop until the command was logged `count` times.
    bool waitForCommand(const QString& command, int count = 1, int timeoutMs = 20000);
    // Spins until the page on top of the stack is of that class.
    bool waitForTopPage(const QString& className, int timeoutMs = 10000);
    plat::ViewController* topPage() const;
    // Spins until no loading notice holds touches; false once a notice
    // stayed for quietMs with no answer coming to the program meanwhile.
    bool waitForNoLoading(int quietMs = 30000);
    // The advertisement splash a later launch shows, if it shows, closed by
    // its close button; the start-up chain's next step is run.
    bool closeSplash();

    // Touches as a finger gives them, through the window.
    void tap(QWidget* view);
    void tapAt(QWidget* view, const QPointF& local);
    // A drag from `from` to `to` (view coordinates) lasting `ms` milliseconds
    // in `steps` moves, with event time stamps spaced to match.
    void drag(QWidget* view, const QPointF& from, const QPointF& to, int ms, int steps = 10);
    // A tap on a row of the table's first section, at its middle or
    // `fromTop` below its top (the head of a row that expands). A row not
    // wholly in view is scrolled to the top first; one in view is tapped
    // where it is (a top panel may lie over the list's top).
    void tapRow(plat::TableView* table, int row, std::optional<qreal> fromTop = std::nullopt);
    // A finger swipes the row to the left and taps the delete button it shows.
    ::testing::AssertionResult swipeDelete(plat::TableView* table, int row);

    // The built ringclient program (for runs as a separate process).
    static QString programPath();
    // For such a run: starts the server (once) and points the data home's
    // settings at it. False when the server did not come up.
    bool prepareProgramRun();

private:
    // Scrolls a row not wholly in view to the top.
    static void showRow(plat::TableView* table, int row);
    bool startServer();

    TempHome m_home;
    RingServerProcess m_server;
    QVariantMap m_profile;
    QString m_profileFile;
    QStringList m_serverArgs;
    std::unique_ptr<PallimorAppDelegate> m_delegate;
    bool m_serverStarted = false;
    bool m_verifiedUser = false;
    quint64 m_eventTime = 0;
};

} // namespace test
