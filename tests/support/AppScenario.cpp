#include "AppScenario.h"

#include "AppLifecycle.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "Global.h"
#include "MainViewController.h"
#include "PageBase.h"
#include "PallimorAppDelegate.h"
#include "Paths.h"
#include "PlayUtil.h"
#include "PropertyList.h"
#include "RootViewController.h"
#include "Settings.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "ui/Animation.h"
#include "ui/Images.h"
#include "ui/Window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>

namespace test {

AppScenario::AppScenario()
{
    plat::Images::setStrict(true);
    plat::Animation::setInstant(true);
}

AppScenario::~AppScenario()
{
    shutDown();
    plat::Clock::setManual(false);
    plat::Animation::setInstant(false);
}

void AppScenario::setProfileValue(const QString& key, const QVariant& value)
{
    m_profile.insert(key, value);
}

void AppScenario::setGuideSeen()
{
    plat::UserDefaults::setValue(Global::kLastCurVersionKey, Global::version());
    plat::UserDefaults::synchronize();
}

bool AppScenario::launch(const QVariantMap& launchOptions)
{
    if (!startServer())
        return false;
    // A fresh process: nothing cached from before, only the files; no
    // notice of the last run still counted as on screen.
    TempHome::resetCaches();
    PageBase::forceHiddeLoad();
    m_server.pointClientHere();
    if (!m_profileFile.isEmpty())
        plat::DeviceProfile::setFile(m_profileFile);
    for (auto it = m_profile.cbegin(); it != m_profile.cend(); ++it)
        plat::DeviceProfile::setValue(it.key(), it.value());
    plat::Window::setScreenHeight(plat::DeviceProfile::screenHeight());
    if (!plat::Clock::isManual())
        plat::Clock::setManual(true);

    PageBase::installShellHooks();
    PlayUtil::installHooks();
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
    plat::AppLifecycle::instance()->terminate();
    shutDown();
    return launch(launchOptions);
}

void AppScenario::shutDown()
{
    m_delegate.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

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

QStringList AppScenario::audioFetched() const
{
    QStringList paths;
    for (const QString& command : commands())
        if (command.startsWith(QStringLiteral("/audio/")))
            paths.append(command);
    return paths;
}

bool AppScenario::waitForCommand(const QString& command, int count, int timeoutMs)
{
    return waitUntil([&] { return commandCount(command) >= count; }, timeoutMs);
}

bool AppScenario::waitForNoLoading(int timeoutMs)
{
    return waitUntil([] { return PageBase::loadingCount() == 0; }, timeoutMs);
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
    m_eventTime += 1000;
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        m_eventTime += quint64(ms / qMax(1, steps));
        if (from != to)
            send(QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::NoButton, Qt::LeftButton);
    }
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
}

QString AppScenario::programPath()
{
#ifdef RINGCLIENT_PATH
    return QStringLiteral(RINGCLIENT_PATH);
#else
    return QString();
#endif
}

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
    return plat::PropertyList::writeFile(plat::Paths::settingsFile(),
                                         QVariantMap{{QStringLiteral("host"), m_server.host()},
                                                     {QStringLiteral("port"), QString::number(m_server.port())},
                                                     {QStringLiteral("appid"), m_server.appId()},
                                                     {QStringLiteral("signkey"), m_server.signKey()}});
}

} // namespace test
