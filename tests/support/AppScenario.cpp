/*
 * Runs the whole program inside the test process, against a server process of its own, and gives
 * tests the means to steer and observe it. Setters called before launch only collect values or
 * write user defaults; launch then starts the server, applies the values and builds the
 * application delegate, from which the hub, home page and window are reached. Requests run in real
 * time and are awaited by spinning the event loop, while the program clock stands still until
 * advance moves it. Touches are mouse events with time stamps from a counter of their own,
 * independent of both. The server's request log is the source for all questions about what the
 * program sent.
 */
#include "tests/support/AppScenario.h"

#include "core/Global.h"
#include "core/UserInfo.h"
#include "navigation/MainViewController.h"
#include "navigation/PallimorAppDelegate.h"
#include "navigation/RootViewController.h"
#include "navigation/StartupChain.h"
#include "platform/AppLifecycle.h"
#include "platform/Clock.h"
#include "platform/DeviceProfile.h"
#include "platform/Network.h"
#include "platform/Outside.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/PushService.h"
#include "platform/Settings.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Images.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/UserDefaults.h"
#include "playback/PlayUtil.h"
#include "shell/PageBase.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointingDevice>
#include <QScopeGuard>
#include <QTest>
#include <QUrl>
#include <utility>

namespace test {

namespace {

// The push token the server's demo user with a verified number signs in with.
const QString kVerifiedUserPushToken = QStringLiteral("0d5e7a11c3b94f28a6e0d9b7c5f3a1e24b6d8f0a2c4e6b8d0f1a3c5e7b9d1f30");

} // namespace

// Animation and image settings are process-wide and made before launch, so a test can still change
// them once the object exists.
AppScenario::AppScenario()
{
    m_server.shareGeneratedFiles();
    plat::Images::setStrict(true);
    plat::Animation::setInstant(true);
}

// The program ends while the clock is still manual and animations instant, so its last events run
// under the same conditions as the test. A shutDown already done by the test does no harm.
AppScenario::~AppScenario()
{
    shutDown();
    plat::Clock::setManual(false);
    plat::Animation::setInstant(false);
}

// Kept in a map until launch copies it to the device profile; setting a key again replaces its
// value, and a change made while the program runs waits for the next launch.
void AppScenario::setProfileValue(const QString& key, const QVariant& value)
{
    m_profile.insert(key, value);
}

void AppScenario::setGuideSeen()
{
    plat::UserDefaults::setValue(Global::kLastCurVersionKey, Global::version());
    plat::UserDefaults::synchronize();
}

// The flag makes launchSignedIn also wait for the carrier's information. setPushToken alone signs
// the same user in but leaves that wait out.
void AppScenario::setVerifiedUser()
{
    setPushToken(kVerifiedUserPushToken);
    m_verifiedUser = true;
}

// The token goes to two places that must agree: the profile, from which the device reports it, and
// the user defaults, where an earlier run would have left it.
void AppScenario::setPushToken(const QString& hex)
{
    setProfileValue(QStringLiteral("pushToken"), hex);
    plat::UserDefaults::setValue(Global::kPushTokenKey, pushTokenText(hex));
    plat::UserDefaults::synchronize();
}

QString AppScenario::pushTokenText(const QString& hex)
{
    // Its description, brackets off.
    return plat::PushService::description(QByteArray::fromHex(hex.toLatin1())).mid(1).chopped(1);
}

bool AppScenario::launch(const QVariantMap& launchOptions)
{
    if (!startServer())
        return false;
    // A fresh process: nothing cached from before, only the files; no
    // notice of the last run still counted as on screen.
    TempHome::resetCaches();
    PageBase::forceHiddeLoad();
    // The server takes a free port, so its address is known only after the start above.
    m_server.pointClientHere();
    // The file is applied first and the single values after it, so that a value set by the test is
    // laid over the one from the file.
    if (!m_profileFile.isEmpty())
        plat::DeviceProfile::setFile(m_profileFile);
    for (auto it = m_profile.cbegin(); it != m_profile.cend(); ++it)
        plat::DeviceProfile::setValue(it.key(), it.value());
    plat::Window::setScreenHeight(plat::DeviceProfile::screenHeight());
    // After a relaunch the clock is already manual and is left as it stands.
    if (!plat::Clock::isManual())
        plat::Clock::setManual(true);

    PageBase::installShellHooks();
    PlayUtil::installHooks();
    // Any earlier program must have been shut down by now, as relaunch does: the assignment would
    // destroy an old delegate only after the new one was built.
    m_delegate = std::make_unique<PallimorAppDelegate>();
    m_delegate->connectPlatform();
    m_delegate->application_didFinishLaunchingWithOptions(launchOptions);
    const bool exposed = QTest::qWaitForWindowExposed(m_delegate->window());
    // The program's event loop starts with what the launch queued (the
    // window may have been painted during the launch already).
    QCoreApplication::processEvents();
    return exposed;
}

bool AppScenario::relaunch(const QVariantMap& launchOptions)
{
    // The terminate entry needs the delegate alive, so it comes before shutDown. The server keeps
    // running with its log, so waiting for a command that the first run already sent needs a
    // higher count.
    plat::AppLifecycle::instance()->terminate();
    shutDown();
    return launch(launchOptions);
}

::testing::AssertionResult AppScenario::launchSignedIn()
{
    setGuideSeen();
    if (!launch())
        return ::testing::AssertionFailure() << "the server or the window did not come up";
    // The push token comes at once and starts the launch's login; requests
    // run in real time, so the program clock stands still while they are out.
    advance(1);
    if (!waitForCommand(QStringLiteral("login")))
        return ::testing::AssertionFailure() << "no login was sent";
    // The log entry shows only that the login was sent; this waits until its answer has been taken
    // in.
    if (!waitUntil([] { return Global::isLogined() && Global::getUserInfo(); }, 20000))
        return ::testing::AssertionFailure() << "the login did not sign in";
    if (m_verifiedUser) {
        // The carrier's information comes after the login.
        if (!waitUntil([] { return Global::getUserInfo()->spinfo() != nullptr; }, 20000))
            return ::testing::AssertionFailure() << "no carrier information came";
        if (Global::getUserInfo()->istruemobile() != 1)
            return ::testing::AssertionFailure() << "the user's number is not verified";
    }
    return ::testing::AssertionSuccess();
}

void AppScenario::shutDown()
{
    m_delegate.reset();
    QCoreApplication::processEvents();
    // processEvents does not carry out deleteLater outside a running event loop, so those
    // deletions are run explicitly; otherwise objects of this run could live on into the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Null before launch and after shutDown; home and topPage pass that null on, so polling them is
// possible at any time.
RootViewController* AppScenario::hub() const
{
    return m_delegate ? m_delegate->viewController() : nullptr;
}

MainViewController* AppScenario::home() const
{
    return hub() ? hub()->getMainController() : nullptr;
}

plat::Window* AppScenario::window() const
{
    return m_delegate ? m_delegate->window() : nullptr;
}

// A delay that starts in the final processEvents is not passed by this call and needs another one.
// Answers from the server are not waited for either.
void AppScenario::advance(qint64 ms)
{
    // What is already queued runs first: it may start a delay (a toast's
    // hiding) that this time is meant to pass.
    QCoreApplication::sendPostedEvents();
    plat::Clock::advance(ms);
    QCoreApplication::processEvents();
}

QStringList AppScenario::requestLog() const
{
    return m_server.requestLog();
}

// Log lines are split at tabs and the third column is the command or path; a line with fewer than
// three columns is left out.
QStringList AppScenario::commands() const
{
    QStringList names;
    for (const QString& line : requestLog()) {
        const QStringList columns = line.split(u'\t');
        if (columns.size() > 2)
            names.append(columns.at(2));
    }
    return names;
}

int AppScenario::commandCount(const QString& command) const
{
    return int(commands().count(command));
}

QStringList AppScenario::loggedQueries(const QString& what) const
{
    QStringList queries;
    for (const QString& line : requestLog()) {
        const QStringList columns = line.split(u'\t');
        // Plus signs become spaces before the percent decoding, so an encoded plus survives:
        // a+b%2Bc gives "a b+c".
        if (columns.size() > 3 && columns.at(2).startsWith(what))
            queries << QUrl::fromPercentEncoding(columns.at(3).toUtf8().replace('+', ' '));
    }
    return queries;
}

bool AppScenario::setServerOption(const QString& name, const QString& value)
{
    // A manager of its own keeps this request out of the answers waitForNoLoading listens for on
    // the program's manager. The reply is declared after it and so is destroyed first.
    QNetworkAccessManager net;
    QUrl url(m_server.baseUrl() + QStringLiteral("/_test/options"));
    url.setQuery(name + u'=' + value);
    std::unique_ptr<QNetworkReply> reply(net.get(QNetworkRequest(url)));
    return waitUntil([&] { return reply->isFinished(); }) && reply->error() == QNetworkReply::NoError
           && reply->readAll() == "ok";
}

QVariantList AppScenario::outsideRecords(const QString& kind)
{
    QVariantList found;
    for (const QVariant& record : plat::Outside::records())
        if (record.toMap().value(QStringLiteral("kind")).toString() == kind)
            found << record;
    return found;
}

QStringList AppScenario::audioFetched() const
{
    QStringList paths;
    for (const QString& command : commands())
        if (command.startsWith(QStringLiteral("/audio/")))
            paths.append(command);
    return paths;
}

// Counts from the server's start, not from this call, so a command that was logged earlier
// satisfies the wait at once.
bool AppScenario::waitForCommand(const QString& command, int count, int timeoutMs)
{
    return waitUntil([&] { return commandCount(command) >= count; }, timeoutMs);
}

bool AppScenario::waitForNoLoading(int quietMs)
{
    // A notice stays until the answers it waits for come, and a loaded
    // machine can hold a chain of them back longer than any fixed time: the
    // wait goes on while answers still come, and gives up only when none came
    // for quietMs.
    bool answered = false;
    QNetworkAccessManager* network = plat::Network::manager();
    const QMetaObject::Connection heard =
        QObject::connect(network, &QNetworkAccessManager::finished, network, [&answered] { answered = true; });
    // The connection writes to a local variable, so it has to be cut on every way out, before that
    // variable is gone.
    const auto unhear = qScopeGuard([heard] { QObject::disconnect(heard); });
    // Each round clears the flag, so every further round needs a new answer. With 30000 ms and a
    // single answer after 1 s, the first round ends at 30 s, a second begins, and the wait gives
    // up at 60 s.
    while (!waitUntil([] { return PageBase::loadingCount() == 0; }, quietMs))
        if (!std::exchange(answered, false))
            return false;
    return true;
}

bool AppScenario::closeSplash()
{
    StartupChain* chain = hub() ? hub()->startupChain() : nullptr;
    if (!chain || !chain->controlMarketing || !chain->controlMarketing->isVisible())
        return true;
    tap(chain->btnCloseMarketing);
    // The splash is gone once the chain's pointer is null; being hidden is not enough here.
    if (!waitUntil([&] { return !chain->controlMarketing; }))
        return false;
    advance(1000);
    return true;
}

plat::ViewController* AppScenario::topPage() const
{
    return hub() ? hub()->currentController() : nullptr;
}

bool AppScenario::waitForTopPage(const QString& className, int timeoutMs)
{
    return waitUntil(
        [&] {
            plat::ViewController* top = topPage();
            // The name must match exactly, so a subclass does not count, and a page still sliding
            // in is not yet accepted.
            return top && QLatin1String(top->metaObject()->className()) == className
                   && !hub()->isTransitionRunning();
        },
        timeoutMs);
}

void AppScenario::tap(QWidget* view)
{
    tapAt(view, QPointF(view->width() / 2.0, view->height() / 2.0));
}

void AppScenario::tapAt(QWidget* view, const QPointF& local)
{
    // Equal end points make drag send a press and a release without a move, stamped 60 ms apart.
    drag(view, local, local, 60, 1);
}

void AppScenario::drag(QWidget* view, const QPointF& from, const QPointF& to, int ms, int steps)
{
    // The press goes to the widget under the finger and the rest of the
    // touch to the same widget (the window's implicit grab), with time
    // stamps that make the drag last `ms`.
    // Points are fixed in the window when the finger goes down: the view
    // may move under it.
    // A person cannot touch between an answer and what it has already
    // queued (a lock overlay's removal, an alert's follow-up): let that run.
    QCoreApplication::sendPostedEvents();
    QWidget* top = view->window();
    const QPointF offset = QPointF(view->mapTo(top, QPoint(0, 0)));
    // childAt finds what is really on top at that point, so an overlay gets the touch instead of
    // the view the test named, as with a finger. Where no child lies, the window itself gets it.
    QWidget* target = top->childAt((from + offset).toPoint());
    if (!target)
        target = top;
    auto send = [&](QEvent::Type type, const QPointF& local, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF inTop = local + offset;
        const QPointF targetLocal = target->mapFrom(top, inTop.toPoint());
        QMouseEvent event(type, targetLocal, inTop, top->mapToGlobal(inTop), button, buttons, Qt::NoModifier,
                          QPointingDevice::primaryPointingDevice());
        event.setTimestamp(m_eventTime);
        QApplication::sendEvent(target, &event);
    };
    // A second between touches in the time stamps keeps one tap from looking like the continuation
    // of the last.
    m_eventTime += 1000;
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        // For a swipe from x = 280 to 80 in 200 ms and 10 steps, each move adds 20 ms and goes 20
        // to the left: 260, 240 and so on to 80.
        m_eventTime += quint64(ms / qMax(1, steps));
        if (from != to)
            send(QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
}

void AppScenario::showRow(plat::TableView* table, int row)
{
    // The rectangle is taken from content to view coordinates. A row at 660 to 720 with the offset
    // at 300 shows at 360 to 420; in a table 400 high it is cut off below and gets scrolled.
    const QRectF shown = table->rectForRowAtIndexPath({0, row}).translated(-table->contentOffset());
    if (shown.top() < table->contentInset().top() || shown.bottom() > table->height())
        table->scrollToRowAtIndexPath({0, row}, plat::TableView::ScrollPosition::Top, false);
}

void AppScenario::tapRow(plat::TableView* table, int row, std::optional<qreal> fromTop)
{
    showRow(table, row);
    // Read after showRow, since scrolling changes the offset.
    const QRectF r = table->rectForRowAtIndexPath({0, row}).translated(-table->contentOffset());
    tapAt(table, QPointF(150, fromTop ? r.top() + *fromTop : r.center().y()));
}

::testing::AssertionResult AppScenario::swipeDelete(plat::TableView* table, int row)
{
    showRow(table, row);
    const qreal y = (table->rectForRowAtIndexPath({0, row}).center() - table->contentOffset()).y();
    drag(table, QPointF(280, y), QPointF(80, y), 200, 10);
    // Looked up after the swipe, because the delete button appears on the cell as it is then; a
    // row without a cell on screen gives null.
    plat::TableViewCell* cell = table->cellForRowAtIndexPath({0, row});
    if (!cell)
        return ::testing::AssertionFailure() << "no cell for row " << row;
    if (!cell->deleteButton() || !cell->deleteButton()->isVisible())
        return ::testing::AssertionFailure() << "the swipe showed no delete button on row " << row;
    tap(cell->deleteButton());
    return ::testing::AssertionSuccess();
}

// The path is fixed at build time; a build without the macro gives an empty string, which callers
// have to check for.
QString AppScenario::programPath()
{
#ifdef RINGCLIENT_PATH
    return QStringLiteral(RINGCLIENT_PATH);
#else
    return QString();
#endif
}

// The arguments count only for the start that succeeds; later calls return true at once, while a
// failed start is tried again on the next call.
bool AppScenario::startServer()
{
    if (!m_serverStarted)
        m_serverStarted = m_server.start(m_serverArgs);
    return m_serverStarted;
}

bool AppScenario::prepareProgramRun()
{
    if (!startServer())
        return false;
    // A separate process cannot be pointed at the server through memory as launch does, so the
    // connection details go into the settings file, the port as text.
    return plat::PropertyList::writeFile(plat::Paths::settingsFile(),
                                         QVariantMap{{QStringLiteral("host"), m_server.host()},
                                                     {QStringLiteral("port"), QString::number(m_server.port())},
                                                     {QStringLiteral("appid"), m_server.appId()},
                                                     {QStringLiteral("signkey"), m_server.signKey()}});
}

} // namespace test
