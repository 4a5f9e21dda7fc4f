#pragma once

#include "catalogue/pages/RingListController.h"
#include "catalogue/pages/SetAsActions.h"
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "core/setUtil.h"
#include "platform/Clock.h"
#include "platform/DeviceProfile.h"
#include "platform/Reachability.h"
#include "platform/Settings.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Images.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "playback/DownList.h"
#include "playback/PlayUtil.h"
#include "shell/PageBase.h"
#include "shell/PushBaseController.h"
#include "shell/VJDialog.h"
#include "tests/support/PageStackWindow.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/RingServerProcess.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTouch.h"

#include <QElapsedTimer>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

// The catalogue pages in a 320 x 480 window with the page stack below the
// status bar, talking to one ringserver for the whole program, in a fresh
// data home, with instant animations.
class CatalogueFixture : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        server = new test::RingServerProcess;
        // Test control, so that a test can hold a reply while it looks at the page.
        ASSERT_TRUE(server->start({QStringLiteral("--test-control")})) << server->errorOutput().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

protected:
    void SetUp() override
    {
        home = std::make_unique<test::TempHome>();
        server->pointClientHere();
        logBase = server->requestLog().size();
        setOnline(true);
        network.checkNetWork();
        network.setTarget_onActon(&networkTarget, [] {});
        DownList::instance()->resetForTesting();
        PlayUtil::resetForTesting();
        PlayUtil::installHooks();
        Global::setSetupCategory(1);
        plat::Images::setStrict(true);
        plat::Animation::setInstant(true);
        stack = test::PageStackWindow::open(window);
        ASSERT_NE(stack, nullptr);
    }

    void TearDown() override
    {
        plat::Clock::setManual(false);
        SetAsActions::setInstance(nullptr);
        PlayUtil::resetForTesting();
        DownList::instance()->resetForTesting();
        PageBase::forceHiddeLoad();
        PageBase::unlockView();
        for (VJDialog* d : VJDialog::dialogStack())
            d->dismissAnimated(false);
        QCoreApplication::processEvents();
        test::PageStackWindow::close(window, stack);
        plat::Animation::setInstant(false);
        home.reset();
    }

    static void setOnline(bool online)
    {
        plat::Reachability::instance()->setStatusForTesting(online ? plat::Reachability::Status::ReachableViaWiFi
                                                                   : plat::Reachability::Status::NotReachable);
    }

    // The decoded arguments of every request the server took for a command
    // in this test: the server serves the whole suite.
    static QStringList requestsFor(const QString& cmd)
    {
        QStringList out;
        for (const QString& line : server->requestLog().mid(logBase)) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() > 3 && fields.at(2) == cmd)
                out << QUrl::fromPercentEncoding(fields.at(3).toUtf8());
        }
        return out;
    }

    // Spins until the condition holds, moving a manual clock along with the
    // real time spent waiting. Moving it faster would let the program's
    // network time-outs fire before a busy server has had time to answer.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
    {
        QElapsedTimer real;
        real.start();
        qint64 followed = 0;
        return test::waitUntil([&] {
            const qint64 elapsed = real.elapsed();
            if (plat::Clock::isManual() && elapsed > followed)
                plat::Clock::advance(elapsed - followed);
            followed = elapsed;
            return condition();
        }, timeoutMs);
    }

    // Taps the row of a table as a finger would.
    static void tapRow(plat::TableView* table, int row)
    {
        const QRectF r = table->rectForRowAtIndexPath({0, row});
        table->scrollToRowAtIndexPath({0, row}, plat::TableView::ScrollPosition::Middle, false);
        const QPointF inTable = r.center() - table->contentOffset();
        test::tapAt(table, QPointF(150, inTable.y()));
        QCoreApplication::processEvents();
    }

    // The ring list of a column (named "经典老歌" whatever its id), pushed
    // and loaded; settled once `settled` holds (by default the screen lock
    // is off).
    RingListController* openRingList(qint64 partid = 2, bool (*settled)() = &unlocked)
    {
        auto* list = new RingListController;
        stack->doPushViewController_animated(list, false);
        auto column = std::make_shared<TrackInfo>();
        column->type = 1;
        column->partid = partid;
        column->trkName = QStringLiteral("经典老歌");
        list->bindData(column);
        EXPECT_TRUE(waitFor([&] { return !list->pendingRequest() && list->_listData.size() > 5 && settled(); }));
        return list;
    }

    // The request's arguments hold every one of these "key=value" pairs.
    static bool hasArgs(const QString& request, const QStringList& pairs)
    {
        const QStringList args = request.split(QLatin1Char('&'));
        for (const QString& p : pairs)
            if (!args.contains(p))
                return false;
        return true;
    }

    // The screen lock of a loading page is off.
    static bool unlocked()
    {
        plat::View* lock = PageBase::lockOverlay();
        return !lock || !lock->isVisible();
    }

    static QString toastText()
    {
        QCoreApplication::processEvents();
        plat::Label* label = PageBase::loadingLabel();
        plat::View* toast = PageBase::loadingToast();
        return label && toast && toast->isVisible() ? label->text() : QString();
    }

    static inline test::RingServerProcess* server = nullptr;
    static inline qsizetype logBase = 0;
    std::unique_ptr<test::TempHome> home;
    setUtil network;
    QObject networkTarget;
    std::unique_ptr<plat::Window> window;
    PushBaseController* stack = nullptr;
};
