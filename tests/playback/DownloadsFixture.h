/*
 * Gives the download tests a running ringserver, a fresh home and recorders for toasts and list
 * notices. The server is started per suite and shared by its tests, while home, network state and
 * DownList are prepared anew for each test. Static helpers build tones with a known address,
 * switch server faults and fetch files independently of the downloader. Since faults live in the
 * server and DownList is a singleton, SetUp resets both so that one test does not affect the next.
 */
#pragma once

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "core/Global.h"
#include "core/setUtil.h"
#include "core/ShellHooks.h"
#include "core/TrackFileUrl.h"
#include "core/TrackInfo.h"
#include "platform/Reachability.h"
#include "platform/Settings.h"
#include "playback/DownList.h"
#include "playback/DownListDelegate.h"
#include "playback/DownUtil.h"
#include "tests/support/RingServerProcess.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestSupport.h"

// Records the toasts the services asked the shell for.
class ToastRecorder : public ShellHooks
{
public:
    void showLoading_noticeDetail_autoHidde(bool spinner, const QString& text, bool autoHide) override
    {
        // A spinner that does not hide by itself is a loading display; other combinations count as
        // a notice to the user and keep their text.
        if (spinner && !autoHide)
            ++loadingShown;
        else
            notices << text;
    }
    void hiddeLoad_anyway() override { ++loadingHidden; }

    int loadingShown = 0;
    int loadingHidden = 0;
    QStringList notices;
};

// A page waiting for downloads: keeps (status, progress) of every notice.
class DownListRecorder : public DownListDelegate
{
public:
    void downList_stateChange(const QList<TrackInfoPtr>& list, const TrackInfoPtr& current) override
    {
        Q_UNUSED(list)
        states << qMakePair(current ? current->downloadStatus : -1, current ? current->downloadProgress : -1.0f);
        // Runs after the notice is stored, so the callback already sees it in states.
        if (onChange)
            onChange();
    }
    QList<QPair<int, float>> states;
    std::function<void()> onChange;
};

// One ringserver for the whole program: starting it generates its catalogue.
class DownloadsFixture : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        server = new test::RingServerProcess;
        ASSERT_TRUE(server->start({QStringLiteral("--test-control")})) << server->errorOutput().toStdString();
    }
    static void TearDownTestSuite()
    {
        // Clearing the pointer as well lets a later suite start its own server.
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // The home comes first, so that what follows, DownList included, finds its folders there
        // and not in the user's own.
        home = std::make_unique<test::TempHome>();
        server->pointClientHere();
        plat::Reachability::instance()->setStatusForTesting(plat::Reachability::Status::ReachableViaWiFi);
        network.checkNetWork();
        network.setTarget_onActon(&networkTarget, [] {});
        ShellHooks::setInstance(&toasts);
        DownList::instance()->resetForTesting();
        setFault(QStringLiteral("wrong-content-type"), QStringLiteral("0"));
        setFault(QStringLiteral("drop-after"), QStringLiteral("0"));
        setFault(QStringLiteral("html-404"), QStringLiteral("0"));
        setFault(QStringLiteral("throttle"), QStringLiteral("0"));
    }

    void TearDown() override
    {
        // The list is reset while the home still exists. The hooks must be cleared before the
        // fixture goes, because toasts is a member of it. Deferred deletions are run by hand, as
        // no event loop is running here to do it.
        DownList::instance()->resetForTesting();
        ShellHooks::setInstance(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        home.reset();
    }

    static QString audioUrl(qint64 id, const QString& ext = QStringLiteral("mp3"))
    {
        return server->baseUrl() + QStringLiteral("/audio/%1.%2").arg(id).arg(ext);
    }

    static TrackFileUrlPtr fileUrl(const QString& url, int type, int endtime = 600)
    {
        auto entry = std::make_shared<TrackFileUrl>();
        entry->initJson(QVariantMap{{QStringLiteral("url"), url},
                                    {QStringLiteral("type"), type},
                                    {QStringLiteral("endtime"), endtime},
                                    {QStringLiteral("downloadBety"), 0}});
        return entry;
    }

    // A catalogue tone whose download address is already known.
    static TrackInfoPtr toneWithDownload(qint64 id, const QString& url, const QString& name = QStringLiteral("铃声"))
    {
        auto track = std::make_shared<TrackInfo>();
        track->trkID = id;
        track->trkName = name;
        // The single entry has type 2, and with it present the download needs no address lookup.
        track->arrayTrackFileUrl = {fileUrl(url, 2)};
        return track;
    }

    // Changes a fault of the running ringserver.
    static void setFault(const QString& name, const QString& value)
    {
        QUrlQuery query;
        query.addQueryItem(name, value);
        QUrl url(server->baseUrl() + QStringLiteral("/_test/options"));
        url.setQuery(query);
        // ASSERT_EQ returns from this helper only: the test is marked as failed but its body goes
        // on.
        ASSERT_EQ(httpGet(url.toString()).first, 200);
    }

    // Status and body of a plain GET, as any other client gets them.
    static QPair<int, QByteArray> httpGet(const QString& url)
    {
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(url)};
        // Asks for the body uncompressed, and setting this header by hand also turns off Qt's own
        // decompression, so the bytes are those the server sent.
        request.setRawHeader("Accept-Encoding", "identity");
        QNetworkReply* reply = manager.get(request);
        // The local loop also serves other pending events, so a download already running goes on
        // during this call.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QPair<int, QByteArray> out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                         reply->readAll()};
        // Deleted by hand before the manager, which is a local object, goes out of scope.
        delete reply;
        return out;
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Gives false when none of the statuses is reached within 30 seconds. Callers pass DownFailed
    // along with DownFinished so that a failure ends the wait early.
    static bool waitForStatus(const TrackInfoPtr& track, std::initializer_list<int> statuses)
    {
        return test::waitUntil([&] {
            for (int s : statuses)
                if (track->downloadStatus == s)
                    return true;
            return false;
        }, 30000);
    }

    static inline test::RingServerProcess* server = nullptr;
    std::unique_ptr<test::TempHome> home;
    setUtil network;
    QObject networkTarget;
    ToastRecorder toasts;
};
