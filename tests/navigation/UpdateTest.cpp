/*
 * Follows an update from the offer through download, signature check and unpacking to the end of
 * the program. Tests tap the real dialogs, and the installer fetches from a local server while
 * DownUtils carries the download. Success leaves the package, the unpacked folder and a marker
 * folder; refusal or cancelling must leave none of the unpacked files. Timing is controlled by
 * slowing the server, holding an answer or stopping the worker between entries, so that taps land
 * in the intended phase. The last tests drive the downloader by itself and the installer's own
 * rule about who is offered a package.
 */
#include "tests/navigation/UpdateFixture.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/StateSavers.h"
#include "navigation/DownUtils.h"
#include "navigation/UpdatePackageInstaller.h"
#include "platform/DeviceProfile.h"
#include "platform/Outside.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/ui/Fonts.h"
#include "shell/Interruption.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/TestZip.h"

#include <QSemaphore>
#include <sys/stat.h>

namespace {

// Titles come in the order cancel, determine, only, leaving out buttons the alert doesn't have. A
// forced offer therefore gives a single title.
QStringList buttonTitles(NormAlertView* alert)
{
    QStringList titles;
    for (plat::Button* b : {alert->btnCancel, alert->btnDetermine, alert->btnOnly})
        if (b)
            titles << b->currentTitle();
    return titles;
}

// A valid package of about 80 KB: two files in a folder.
QByteArray goodPackage(const QString& path)
{
    // Noise keeps the zip above the downloader's lower limit of 51200 bytes; compressible content
    // could shrink below it. The zip stays at the path, and callers remove it when they don't want
    // it there.
    EXPECT_TRUE(test::writeZip(path, {{"bin/ringclient", test::noise(70000, 1)}, {"Info.plist", "<plist/>"}}));
    return test::readFile(path);
}

// Writes down the downloader's reports so that a test can check them after the event.
class DownloadReports : public DownUtilsDelegate
{
public:
    void downUtilsDataDownloadStared() override { ++started; }
    void downUtilsDataDownloadFinished(const QString& name) override { finished << name; }
    void downUtilsDataDownloadFailed(const QString& reason) override { failures << reason; }
    void downUtilsDataDownloadCancel() override { ++cancelled; }
    void downUtilsDataReceiveingData_total(double received, double total) override { progress << qMakePair(received, total); }
    // A cancel doesn't count as an end here.
    bool ended() const { return !finished.isEmpty() || !failures.isEmpty(); }
    int started = 0;
    int cancelled = 0;
    QStringList finished;
    QStringList failures;
    QList<QPair<double, double>> progress;
};

// The reply stays empty until the server's answer arrives, which is what the test waits for.
class CheckIn : public CMDDelegate
{
public:
    void CMDCallback_data_cmd(CMDHelper*, const QVariant& data, const QString&) override { reply = data.toMap(); }
    QVariantMap reply;
};

} // namespace

class Update : public UpdateFixture
{
protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        installer = std::make_unique<UpdatePackageInstaller>();
        // Stands in for the installer's own check, so packages are offered whatever the device
        // profile says.
        installer->isPackageBuild = [] { return true; };
        QDir().mkpath(Global::getLocalFolder());
        QDir().mkpath(plat::Paths::bundle());
    }
    void TearDown() override
    {
        // The delegate goes first: cancelling could otherwise report to an object local to the
        // test body, which no longer exists by now.
        DownUtils::instance()->setDelegate(nullptr);
        DownUtils::instance()->doCancelDownload();
        installer.reset();
        UpdateFixture::TearDown();
    }

    // Offers the address, taps "开始更新" and waits until the download and
    // unpacking have ended one way or the other.
    void startUpdate(const QString& address, int forced = 0)
    {
        // Returns as soon as the download dialog is up; waitForEnd() does the waiting for the
        // rest. Its assertions end only this helper, so a caller that must not go on wraps the
        // call in ASSERT_NO_FATAL_FAILURE.
        installer->doExcuteUpdateVersion_updateAddress(forced, address);
        NormAlertView* offer = topDialog<NormAlertView>();
        ASSERT_TRUE(offer);
        ASSERT_TRUE(offer->btnDetermine || offer->btnOnly);
        // An ordinary offer has the determine button beside cancel, a forced one has just the
        // single button.
        test::tapCenter(offer->btnDetermine ? offer->btnDetermine : offer->btnOnly);
        ASSERT_TRUE(installer->downloadAlert());
    }

    // True once nothing is downloading or unpacking and the dialog is either gone, as after a
    // failure or a cancel, or has its button retitled, as after success. The dialog is part of the
    // test because there may be a moment between download and unpacking when neither is running.
    bool waitForEnd()
    {
        return test::waitUntil([&] {
            UploadAlertView* dialog = installer->downloadAlert();
            const bool done = dialog && dialog->btnCancel->currentTitle() == QStringLiteral("确认关闭");
            return !installer->isUnpacking() && !DownUtils::instance()->isDownloading()
                && (done || !dialog);
        }, 30000);
    }

    // Searches the whole stack, since the notice need not be the topmost alert.
    bool failureShown() const
    {
        for (NormAlertView* a : alerts())
            if (textOf(a->lblMsg) == QStringLiteral("升级文件下载失败"))
                return true;
        return false;
    }

    std::unique_ptr<UpdatePackageInstaller> installer;
};

TEST_F(Update, OfferFollowsTheAddressTheBuildAndTheForcedFlag)
{
    struct Case
    {
        QString address;
        bool packageBuild;
        int forced;
        QStringList buttons; // empty: no alert
    };
    const QString start = QStringLiteral("开始更新");
    const QString cancel = QStringLiteral("取消");
    // An empty address or just "a" gives no offer, not even when forced. A zip address needs a
    // package build; the store address is offered either way. Forcing removes the cancel button.
    const QList<Case> cases{
        {QStringLiteral("a"), true, 0, {}},
        {QString(), true, 1, {}},
        {QStringLiteral("http://h/p.zip"), false, 0, {}},
        {QStringLiteral("http://h/p.zip"), true, 0, {cancel, start}},
        {QStringLiteral("http://h/p.zip"), true, 1, {start}},
        {QStringLiteral("https://store.example/app"), false, 0, {cancel, start}},
        {QStringLiteral("https://store.example/app"), false, 1, {start}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString() + " forced " + std::to_string(c.forced));
        installer->isPackageBuild = [&] { return c.packageBuild; };
        installer->doExcuteUpdateVersion_updateAddress(c.forced, c.address);
        NormAlertView* alert = topDialog<NormAlertView>();
        if (c.buttons.isEmpty()) {
            EXPECT_EQ(alert, nullptr);
            continue;
        }
        ASSERT_TRUE(alert);
        EXPECT_EQ(textOf(alert->lblTitle), QStringLiteral("提示"));
        EXPECT_EQ(textOf(alert->lblMsg), QStringLiteral("检测到新版本，请及时更新"));
        EXPECT_EQ(buttonTitles(alert), c.buttons);
        alert->dismissAnimated(false);
        // Deletes the dismissed alert now, so that the next case starts without it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The store address is handed to the system and starts no download, so no download dialog appears.
TEST_F(Update, AnAddressThatIsNoPackageOpensOutside)
{
    installer->doExcuteUpdateVersion_updateAddress(0, QStringLiteral("https://store.example/app"));
    test::tapCenter(topDialog<NormAlertView>()->btnDetermine);
    const QVariantList records = plat::Outside::records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().toMap().value("kind"), QStringLiteral("openUrl"));
    EXPECT_EQ(records.first().toMap().value("url"), QStringLiteral("https://store.example/app"));
    EXPECT_EQ(installer->downloadAlert(), nullptr);
}

TEST_F(Update, CancelOnTheOfferDoesNothing)
{
    installer->doExcuteUpdateVersion_updateAddress(0, QStringLiteral("http://h/p.zip"));
    test::tapCenter(topDialog<NormAlertView>()->btnCancel);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(VJDialog::dialogStack().isEmpty());
    EXPECT_EQ(installer->downloadAlert(), nullptr);
    EXPECT_TRUE(plat::Outside::records().isEmpty());
}

// The server's own offer: check_in names the package it signed.
TEST_F(Update, ServerOfferedPackageInstallsAndTheProgramEndsAfterSaving)
{
    // A server of its own, because the suite's server was started without the update options.
    test::RingServerProcess offering;
    const QString zip = home->path() + QStringLiteral("/offered.zip");
    const QByteArray package = goodPackage(zip);
    const QString keyFile = home->path() + QStringLiteral("/update.key");
    // The server signs with the suite's seed, whose public half is the key the client already
    // checks against.
    ASSERT_TRUE(test::writeFile(keyFile, keys->seed.toBase64()));
    ASSERT_TRUE(offering.start({QStringLiteral("--update-package"), zip, QStringLiteral("--update-key"), keyFile,
                                QStringLiteral("--update-forced")}))
        << offering.errorOutput().toStdString();
    // Points the client's requests at this server instead of the suite's.
    plat::Settings::setOverride(QStringLiteral("port"), QString::number(offering.port()));

    CheckIn receiver;
    CMDHelper* request = CMDs::CMD_check_in_token(&receiver, QString());
    ASSERT_TRUE(test::waitUntil([&] { return !receiver.reply.isEmpty(); }, 30000));
    request->deleteLater();
    const QVariantMap data = receiver.reply.value("data").toMap();
    EXPECT_EQ(data.value("isupdate").toInt(), 1);
    const QString address = data.value("updateaddress").toString();
    // The server names the package after the file it was given.
    EXPECT_EQ(address, offering.baseUrl() + QStringLiteral("/uploads/offered.zip"));

    QStringList saved;
    StateSavers::setSaver(StateSavers::Store::DownList, [&] { saved << "downlist"; });
    StateSavers::setSaver(StateSavers::Store::LocalRecordManager, [&] { saved << "records"; });
    int endings = 0;
    // The checks sit inside the handler because everything must have been saved by the time the
    // signal comes, not at some later point.
    QObject::connect(installer.get(), &UpdatePackageInstaller::programEnding, [&] {
        ++endings;
        EXPECT_TRUE(QFile::exists(Global::getLocalFolder() + QStringLiteral("/Global.json")));
        EXPECT_EQ(saved, QStringList({"downlist", "records"}));
    });

    ASSERT_NO_FATAL_FAILURE(startUpdate(address, data.value("isupdate").toInt()));
    test::renderToPng(installer->downloadAlert(), QStringLiteral("update-downloading"));
    ASSERT_TRUE(waitForEnd());

    UploadAlertView* dialog = installer->downloadAlert();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(textOf(dialog->lbltitle), QStringLiteral("新版本生效需关闭并重新启动客户端"));
    EXPECT_EQ(dialog->getProValue(), 1.0);
    // The longest text must fit the width of its label without being cut.
    EXPECT_LE(plat::Fonts::width(dialog->lbltitle->text(), dialog->lbltitle->font()), dialog->lbltitle->frame().width());
    test::renderToPng(window.get(), QStringLiteral("update-installed"));
    // The package is kept byte for byte beside the files unpacked from it.
    EXPECT_EQ(test::readFile(UpdatePackageInstaller::packagePath()), package);
    const QString folder = UpdatePackageInstaller::updateFolder();
    EXPECT_EQ(test::readFile(folder + QStringLiteral("/bin/ringclient")), test::noise(70000, 1));
    EXPECT_EQ(test::readFile(folder + QStringLiteral("/Info.plist")), QByteArray("<plist/>"));
    EXPECT_TRUE(QFileInfo(UpdatePackageInstaller::markerFolder()).isDir());

    // The former cancel button now ends the program.
    test::tapCenter(dialog->btnCancel);
    ASSERT_TRUE(test::waitUntil([&] { return endings == 1; }));
    // The savers refer to a local list, so they are removed before it goes out of scope.
    StateSavers::setSaver(StateSavers::Store::DownList, {});
    StateSavers::setSaver(StateSavers::Store::LocalRecordManager, {});
}

TEST_F(Update, DownloadProgressMovesTheBarUntilNinetyFivePercent)
{
    // Offline nothing is sent, so only the reports below move the dialog.
    plat::Reachability::instance()->setStatusForTesting(plat::Reachability::Status::NotReachable);
    // The status just set counts for the client only after this check.
    network.checkNetWork();
    installer->doDownDebFile(server->baseUrl() + QStringLiteral("/uploads/p.zip"));
    UploadAlertView* dialog = installer->downloadAlert();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(textOf(dialog->lbltitle), QStringLiteral("正在下载新版本"));
    // 50 of 100 gives 0.5. At 96 of 100 the bar stays at 0.5 and only the title changes, to the
    // one for installing.
    installer->downUtilsDataReceiveingData_total(50, 100);
    EXPECT_DOUBLE_EQ(dialog->getProValue(), 0.5);
    installer->downUtilsDataReceiveingData_total(96, 100);
    EXPECT_DOUBLE_EQ(dialog->getProValue(), 0.5);
    EXPECT_EQ(textOf(dialog->lbltitle), QStringLiteral("正在安装..."));
}

TEST_F(Update, RefusedPackagesWriteNothingAndTellTheUser)
{
    const QString scratch = home->path() + QStringLiteral("/scratch.zip");
    const QByteArray good = goodPackage(scratch);
    const QByteArray tampered = [&] {
        QByteArray b = good;
        // Flips bits of one byte in the middle; the size stays the same, so only the signature can
        // give it away.
        b[b.size() / 2] = char(b[b.size() / 2] ^ 0x55);
        return b;
    }();
    // Every package is written to the same scratch file and read back before the next one replaces
    // it.
    auto zipOf = [&](const QList<test::ZipEntry>& entries) {
        EXPECT_TRUE(test::writeZip(scratch, entries));
        return test::readFile(scratch);
    };
    // The 60000 bytes of noise lift each package over the download's lower limit, so it is refused
    // for its bad entry and not for its size. The good entry comes first, so a refusal must also
    // leave nothing of it behind.
    const QByteArray dotdot = zipOf({{"ok.txt", test::noise(60000, 2)}, {"../escaped.txt", "x"}});
    const QByteArray absolute = zipOf({{"ok.txt", test::noise(60000, 3)}, {"/tmp/escaped.txt", "x"}});
    // The mode marks the entry as a symbolic link, with its target as the content.
    const QByteArray link = zipOf({{"ok.txt", test::noise(60000, 4)}, {"lnk", "/etc", S_IFLNK | 0777}});
    const QByteArray notZip = test::noise(60000, 5);
    // Zeros compress a thousandfold: far more than the package's bound.
    const QByteArray bomb = zipOf({{"ok.txt", test::noise(60000, 7)}, {"zeros.bin", QByteArray(8 << 20, '\0')}});
    QFile::remove(scratch);

    struct Case
    {
        const char* name;
        QByteArray package;
        QByteArray signature;
    };
    // The first three cases fail on the signature. The others are signed correctly, so they reach
    // the unpacking and must be refused there.
    const QList<Case> cases{
        {"tampered", tampered, keys->sign(good)},
        {"unsigned", good, QByteArray()},
        {"signed by another key", good, test::SigningKeys::make().sign(good)},
        {"not a zip", notZip, keys->sign(notZip)},
        {"dot-dot entry", dotdot, keys->sign(dotdot)},
        {"absolute entry", absolute, keys->sign(absolute)},
        {"link entry", link, keys->sign(link)},
        {"over the unpack bound", bomb, keys->sign(bomb)},
    };
    // A running program has written its settings file by now.
    plat::Settings::value(QStringLiteral("updateunpacklimit"));
    // Taken after the scratch file is gone and before any download, as the state each refusal has
    // to leave.
    const QMap<QString, QByteArray> before = test::snapshot(home->path());
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new name for each case keeps one case's files on the server apart from the next one's.
        ASSERT_NO_FATAL_FAILURE(startUpdate(publish(QStringLiteral("refused%1.zip").arg(++n), c.package, c.signature)));
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(installer->downloadAlert(), nullptr);
        EXPECT_TRUE(failureShown());
        EXPECT_FALSE(QFile::exists(UpdatePackageInstaller::updateFolder()));
        // Compares the whole home, so a downloaded package or a half-written file left anywhere in
        // it fails the case.
        EXPECT_EQ(test::snapshot(home->path()), before);
        // This path lies outside the home, where the snapshot can't see it.
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/escaped.txt")));
        // Both the notice and the renewed offer are closed, so the next case finds no old alert.
        for (VJDialog* d : VJDialog::dialogStack())
            d->dismissAnimated(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Update, FailedUnpackOffersTheUpdateAgain)
{
    const QString scratch = home->path() + QStringLiteral("/scratch.zip");
    // The signature is good and the first entry is harmless, so the failure comes from the second
    // entry.
    ASSERT_TRUE(test::writeZip(scratch, {{"a.txt", test::noise(60000, 6)}, {"../b.txt", "x"}}));
    const QByteArray package = test::readFile(scratch);
    QFile::remove(scratch);
    startUpdate(publish(QStringLiteral("again.zip"), package, keys->sign(package)));
    ASSERT_TRUE(waitForEnd());
    const QList<NormAlertView*> shown = alerts();
    // The list runs from the bottom of the stack to the top: first the offer, last the notice.
    ASSERT_EQ(shown.size(), 2);
    // The notice on top, the offer under it.
    EXPECT_EQ(textOf(shown.last()->lblMsg), QStringLiteral("升级文件下载失败"));
    EXPECT_EQ(textOf(shown.first()->lblMsg), QStringLiteral("检测到新版本，请及时更新"));
    EXPECT_EQ(buttonTitles(shown.first()), QStringList({"取消", "开始更新"}));
}

TEST_F(Update, ForcedUpdateComesBackAfterAFailedDownload)
{
    // The server's 404 waits until the download is seen under way; a local
    // answer may otherwise arrive within the tap itself.
    const QString missing = QStringLiteral("/uploads/missing.zip");
    ASSERT_TRUE(server->hold(missing));
    startUpdate(server->baseUrl() + missing, 1);
    // Only now does the 404 go out, after startUpdate() has seen the download dialog.
    ASSERT_TRUE(server->release(missing));
    ASSERT_TRUE(waitForEnd());
    const QList<NormAlertView*> shown = alerts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(textOf(shown.last()->lblMsg), QStringLiteral("升级文件下载失败"));
    // The renewed offer is still forced, so it has no cancel button.
    EXPECT_EQ(buttonTitles(shown.first()), QStringList({"开始更新"}));
}

TEST_F(Update, CancelDuringDownloadLeavesNothing)
{
    const QString zip = home->path() + QStringLiteral("/p.zip");
    const QByteArray package = goodPackage(zip);
    QFile::remove(zip);
    const QString address = publish(QStringLiteral("slow.zip"), package, keys->sign(package));
    // Slows the server so that the download is still running when cancel is tapped.
    setFault(QStringLiteral("throttle"), QStringLiteral("20000"));
    startUpdate(address, 1);
    UploadAlertView* dialog = installer->downloadAlert();
    // Progress above zero means that data has arrived, so there is something to throw away.
    ASSERT_TRUE(test::waitUntil([&] { return dialog->getProValue() > 0; }, 30000));
    test::tapCenter(dialog->btnCancel);
    EXPECT_FALSE(DownUtils::instance()->isDownloading());
    EXPECT_EQ(installer->downloadAlert(), nullptr);
    EXPECT_FALSE(QFile::exists(UpdatePackageInstaller::packagePath()));
    EXPECT_FALSE(QFile::exists(UpdatePackageInstaller::updateFolder()));
    // Forced: offered again at once.
    NormAlertView* offer = topDialog<NormAlertView>();
    ASSERT_TRUE(offer);
    EXPECT_EQ(buttonTitles(offer), QStringList({"开始更新"}));
}

// A link ends what is open: a download under way stops as its 取消 stops it
// and nothing is offered again; a forced update's offer and download stay.
TEST_F(Update, AnInterruptionStopsADownloadAsItsCancelDoesButNotAForcedOne)
{
    const QString zip = home->path() + QStringLiteral("/p.zip");
    const QByteArray package = goodPackage(zip);
    QFile::remove(zip);
    const QString address = publish(QStringLiteral("slow.zip"), package, keys->sign(package));
    setFault(QStringLiteral("throttle"), QStringLiteral("20000"));
    // The forced round comes first and is cleared by hand; the ordinary round then shows that the
    // same call does end a download.
    for (const int forced : {1, 0}) {
        SCOPED_TRACE(forced);
        ASSERT_NO_FATAL_FAILURE(startUpdate(address, forced));
        UploadAlertView* dialog = installer->downloadAlert();
        ASSERT_TRUE(test::waitUntil([&] { return dialog->getProValue() > 0; }, 30000));

        // Does what a link from outside does before it opens its own page.
        const bool ended = Interruption::endWhatIsOpen();

        if (forced) {
            EXPECT_FALSE(ended);
            EXPECT_EQ(installer->downloadAlert(), dialog);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(DownUtils::instance()->isDownloading());
            // Its own 取消 leaves the forced offer, which outlasts a link too.
            test::tapCenter(dialog->btnCancel);
            NormAlertView* offer = topDialog<NormAlertView>();
            ASSERT_TRUE(offer);
            EXPECT_FALSE(Interruption::endWhatIsOpen());
            EXPECT_TRUE(offer->isVisible());
            // The forced offer would bar the interruption in the next round, so it is dismissed
            // here.
            offer->dismissAnimated(false);
            continue;
        }
        EXPECT_TRUE(ended);
        EXPECT_FALSE(DownUtils::instance()->isDownloading()) << "the download went on unseen";
        EXPECT_EQ(installer->downloadAlert(), nullptr);
        EXPECT_FALSE(QFile::exists(UpdatePackageInstaller::packagePath()));
        EXPECT_FALSE(QFile::exists(UpdatePackageInstaller::updateFolder()));
        // This is where an interruption differs from the dialog's cancel in a forced update: no
        // new offer follows.
        EXPECT_TRUE(VJDialog::dialogStack().isEmpty()) << "an offer came back";
    }
}

TEST_F(Update, CancelDuringUnpackingRemovesTheUpdateFolder)
{
    const QString scratch = home->path() + QStringLiteral("/scratch.zip");
    QList<test::ZipEntry> entries;
    // Four parts of 20000 bytes of noise make the package large enough to be accepted by the
    // downloader.
    for (int i = 0; i < 4; ++i)
        entries << test::ZipEntry{QByteArray("part") + QByteArray::number(i), test::noise(20000, 10 + i)};
    ASSERT_TRUE(test::writeZip(scratch, entries));
    const QByteArray package = test::readFile(scratch);
    QFile::remove(scratch);

    // The worker stops before its third entry until the user has tapped.
    QSemaphore reached;
    QSemaphore tapped;
    std::atomic<int> entry{0};
    installer->beforeEachEntry = [&] {
        // On the third call two entries, part0 and part1, are already written, so there are files
        // to remove.
        if (++entry == 3) {
            reached.release();
            tapped.acquire();
        }
    };
    startUpdate(publish(QStringLiteral("held.zip"), package, keys->sign(package)));
    // Polls the semaphore instead of acquiring it, because acquiring would block the thread that
    // runs the dialogs.
    ASSERT_TRUE(test::waitUntil([&] { return reached.available() > 0; }, 30000));
    EXPECT_TRUE(installer->isUnpacking());
    EXPECT_TRUE(QFile::exists(UpdatePackageInstaller::updateFolder() + QStringLiteral("/part0")));
    // The tap comes before the release, so the worker finds the cancel already made when it wakes.
    test::tapCenter(installer->downloadAlert()->btnCancel);
    tapped.release();
    ASSERT_TRUE(test::waitUntil([&] { return !installer->isUnpacking(); }));
    EXPECT_FALSE(QFile::exists(UpdatePackageInstaller::updateFolder()));
    EXPECT_EQ(installer->downloadAlert(), nullptr);
    // Cancelling is the user's own wish, so no failure notice appears.
    EXPECT_FALSE(failureShown());
}

TEST_F(Update, DownloaderWritesOnlyWholeFilesOfAtLeastFiftyKilobytes)
{
    struct Case
    {
        int size;
        bool written;
    };
    DownloadReports reports;
    DownUtils::instance()->setDelegate(&reports);
    // 50 * 1024 = 51200 is the smallest size that is written; one byte less is reported as failed.
    for (const Case& c : {Case{51199, false}, Case{51200, true}}) {
        SCOPED_TRACE(c.size);
        // The same object is emptied, not replaced, so the delegate pointer stays valid.
        reports = DownloadReports();
        const QString save = home->path() + QStringLiteral("/down-%1.bin").arg(c.size);
        const QByteArray body = test::noise(c.size, 20);
        DownUtils::instance()->doStartDownload_saveFileName(publish(QStringLiteral("f%1.bin").arg(c.size), body, {}),
                                                            save);
        ASSERT_TRUE(test::waitUntil([&] { return reports.ended(); }, 30000));
        EXPECT_EQ(reports.started, 1);
        if (c.written) {
            // The name reported is that of the saved file without its ending.
            EXPECT_EQ(reports.finished, QStringList({QStringLiteral("down-51200")}));
            EXPECT_EQ(test::readFile(save), body);
            ASSERT_FALSE(reports.progress.isEmpty());
            // Progress is given in units of 1024 bytes: 51200 / 1024 = 50.
            EXPECT_EQ(reports.progress.last(), qMakePair(50.0, 50.0));
        } else {
            EXPECT_EQ(reports.failures, QStringList({QStringLiteral("Did Finish Failed")}));
            EXPECT_FALSE(QFile::exists(save));
        }
    }
}

TEST_F(Update, DownloaderRefusesAnErrorPageAndSendsNothingOffline)
{
    DownloadReports reports;
    DownUtils::instance()->setDelegate(&reports);
    const QString save = home->path() + QStringLiteral("/x.zip");
    DownUtils::instance()->doStartDownload_saveFileName(server->baseUrl() + QStringLiteral("/uploads/none.zip"), save);
    ASSERT_TRUE(test::waitUntil([&] { return reports.ended(); }, 30000));
    // No such file was published, so the server's error answer is reported as a failure and its
    // body is not saved.
    EXPECT_EQ(reports.failures, QStringList({QStringLiteral("Invalid URL")}));
    EXPECT_FALSE(QFile::exists(save));

    reports = DownloadReports();
    plat::Reachability::instance()->setStatusForTesting(plat::Reachability::Status::NotReachable);
    network.checkNetWork();
    DownUtils::instance()->doStartDownload_saveFileName(server->baseUrl() + QStringLiteral("/uploads/none.zip"), save);
    // Offline the request is dropped at once, without even a report that it started.
    EXPECT_FALSE(DownUtils::instance()->isDownloading());
    EXPECT_EQ(reports.started, 0);
}

TEST_F(Update, OnlyAJailbrokenPhoneIsOfferedAPackage)
{
    // An installer whose build check has not been replaced, so the device profile decides. Even a
    // forced package gives no dialog until the profile says jailbroken.
    UpdatePackageInstaller real;
    plat::DeviceProfile::setValue(QStringLiteral("jailbroken"), false);
    real.doExcuteUpdateVersion_updateAddress(1, server->baseUrl() + QStringLiteral("/uploads/p.zip"));
    EXPECT_TRUE(VJDialog::dialogStack().isEmpty());

    plat::DeviceProfile::setValue(QStringLiteral("jailbroken"), true);
    real.doExcuteUpdateVersion_updateAddress(1, server->baseUrl() + QStringLiteral("/uploads/p.zip"));
    EXPECT_NE(topDialog<NormAlertView>(), nullptr);
}
