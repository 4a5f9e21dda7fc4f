/*
 * Offers a new version and, when its address is a zip package, installs it; other addresses are
 * handed to plat::Outside. The package is downloaded, its signature fetched from the same address
 * plus ".sig" and checked, and only then is it unpacked on a worker thread, which posts the
 * outcome back to the main thread. _downloadAlert stands for the running download: it is cleared
 * before a dialog is closed from code, so that the dialog's own end is not taken for a cancel by
 * the user. m_cancelUnpack is the one signal to the worker to stop.
 */
#include "navigation/UpdatePackageInstaller.h"

#include "core/Global.h"
#include "core/StateSavers.h"
#include "navigation/DownUtils.h"
#include "platform/Crypto.h"
#include "platform/MainThread.h"
#include "platform/Network.h"
#include "platform/Outside.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/Zip.h"
#include "shell/PageBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

namespace {

// The titles are also how clicks are told apart: the handlers below compare the text of the
// button. kCancel has to equal the title that UploadAlertView gives its own button, since it is
// not passed in.
const QString kStartUpdate = QStringLiteral("开始更新");
const QString kCancel = QStringLiteral("取消");
const QString kConfirmClose = QStringLiteral("确认关闭");
const QString kDownloadFailed = QStringLiteral("升级文件下载失败");
constexpr qint64 kSignatureBytes = 64;
// Without the setting, a package may unpack to this many times its size, up
// to the cap.
constexpr qint64 kUnpackFactor = 8;
constexpr qint64 kUnpackCap = 256ll << 20;

bool isZipAddress(const QString& address)
{
    // A case-sensitive test of the ending alone: an address with a query after ".zip" counts as an
    // ordinary link.
    return address.endsWith(QStringLiteral(".zip"));
}

// What a package may unpack to: the "updateunpacklimit" setting in bytes, or
// else a few times the package's size.
qint64 unpackLimit(qint64 packageBytes)
{
    bool ok = false;
    const qint64 set = plat::Settings::value(QStringLiteral("updateunpacklimit")).toLongLong(&ok);
    if (ok && set > 0)
        return set;
    // A 10 MiB package may unpack to 80 MiB; a 40 MiB one would get 320 and is held to 256. A
    // setting that is missing, not a number, zero or negative ends up here, while a valid one is
    // used as it is, without the cap.
    return std::min(packageBytes * kUnpackFactor, kUnpackCap);
}

} // namespace

UpdatePackageInstaller::UpdatePackageInstaller(QObject* parent)
    : QObject(parent)
    , isPackageBuild(&Global::isDebVersion)
{
}

UpdatePackageInstaller::~UpdatePackageInstaller()
{
    if (_threadUnzipPgk) {
        // The worker uses this object, so it must have ended before the members go. The folder is
        // removed even after a complete unpack, because onUnpacked has not yet dealt with the
        // result.
        m_cancelUnpack = true;
        _threadUnzipPgk->wait();
        delete _threadUnzipPgk;
        QDir(updateFolder()).removeRecursively();
    }
}

QString UpdatePackageInstaller::packagePath()
{
    return Global::getLocalFolder() + QStringLiteral("/chimLorup_upgrade_pgk.zip");
}

QString UpdatePackageInstaller::updateFolder()
{
    return plat::Paths::bundle() + QStringLiteral("/update");
}

QString UpdatePackageInstaller::markerFolder()
{
    // Made only after everything else has been unpacked, so its presence tells a complete update
    // folder from a partial one. Being inside that folder, it is removed along with it.
    return updateFolder() + QStringLiteral("/update_flag_9");
}

void UpdatePackageInstaller::doExcuteUpdateVersion_updateAddress(int isupdate, const QString& address)
{
    // Both values are kept because a failed download shows the same offer again from them.
    _isupdate = isupdate;
    _updateAddress = address;
    doShowUpdateAlert();
}

void UpdatePackageInstaller::doShowUpdateAlert()
{
    if (_updateAddress.size() < 2)
        return;
    // Packages are offered only where isPackageBuild says they can be installed; an empty function
    // counts as no.
    if (isZipAddress(_updateAddress) && !(isPackageBuild && isPackageBuild()))
        return;
    auto* alert = new NormAlertView(QStringLiteral("提示"), QStringLiteral("检测到新版本，请及时更新"), 0, this,
                                    isForced() ? QString() : kCancel, kStartUpdate);
    // A forced update stays over everything: no link ends it.
    alert->setOutlastsInterruptions(isForced());
    alert->show();
}

void UpdatePackageInstaller::normAlertView_clickedButtonWithTitle_tag(NormAlertView*, const QString& title, int tag)
{
    if (title != kStartUpdate || tag != 0)
        return;
    if (isZipAddress(_updateAddress))
        doDownDebFile(_updateAddress);
    else
        plat::Outside::openUrl(_updateAddress);
}

void UpdatePackageInstaller::doDownDebFile(const QString& address)
{
    // Kept apart from _updateAddress, which a new offer may replace during the download: the
    // signature has to come from where the package came from.
    m_downloadAddress = address;
    QDir().mkpath(Global::getLocalFolder());
    // The finished handler takes the existence of this file as proof of a download, so an old one
    // must not remain.
    QFile::remove(packagePath());
    closeDownloadAlert();
    _downloadAlert = new UploadAlertView(QStringLiteral("正在下载新版本"), 1, this);
    _downloadAlert->setOutlastsInterruptions(isForced());
    _downloadAlert->show();
    DownUtils* downloader = DownUtils::instance();
    // Set before the start, so that no early progress or failure goes to an earlier delegate.
    downloader->setDelegate(this);
    downloader->doStartDownload_saveFileName(address, packagePath());
}

void UpdatePackageInstaller::downUtilsDataReceiveingData_total(double receivedKB, double totalKB)
{
    // An unknown total would mean dividing by zero, so progress waits for one. At 1940 of 2000 KB
    // the ratio is 0.97: the bar stops moving and the title changes, and the bar is filled only
    // after unpacking.
    if (!_downloadAlert || totalKB <= 0)
        return;
    const double ratio = receivedKB / totalKB;
    if (ratio < 0.95)
        _downloadAlert->setProValue(ratio);
    else
        _downloadAlert->setTitle(QStringLiteral("正在安装..."));
}

void UpdatePackageInstaller::downUtilsDataDownloadFinished(const QString&)
{
    if (!QFile::exists(packagePath())) {
        downUtilsDataDownloadCancel();
        return;
    }
    verifyPackage();
}

void UpdatePackageInstaller::verifyPackage()
{
    QNetworkRequest request{QUrl(m_downloadAddress + QStringLiteral(".sig"))};
    // The signature is raw bytes and its length is checked, so the server is asked not to compress
    // it.
    request.setRawHeader("Accept-Encoding", "identity");
    plat::Network::drop(m_signatureReply, this);
    QNetworkReply* reply = plat::Network::manager()->get(request);
    m_signatureReply = reply;
    connect(reply, &QNetworkReply::finished, this, &UpdatePackageInstaller::onSignatureArrived);
}

void UpdatePackageInstaller::onSignatureArrived()
{
    QNetworkReply* reply = m_signatureReply.data();
    // A late answer to a request that has since been replaced or dropped is ignored.
    if (!reply || sender() != reply)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A signature is 64 bytes; never read more than that from the peer.
    const QByteArray signature = reply->error() == QNetworkReply::NoError && status == 200
        ? reply->read(kSignatureBytes + 1) : QByteArray();
    plat::Network::drop(m_signatureReply, this);

    const std::optional<QByteArray> key =
        plat::Crypto::base64Decode(plat::Settings::value(QStringLiteral("updatekey")).toLatin1());
    QFile package(packagePath());
    const bool readable = package.open(QIODevice::ReadOnly);
    const QByteArray bytes = readable ? package.readAll() : QByteArray();
    package.close();
    // One byte more than a signature was asked for, so an answer that is too long shows up as 65
    // bytes and fails here instead of being cut to fit. A key that doesn't decode to 32 bytes
    // refuses the package too.
    if (!readable || signature.size() != kSignatureBytes || !key || key->size() != 32
        || !plat::Crypto::verifyEd25519(*key, bytes, signature)) {
        qWarning("update package refused: signature missing or wrong");
        refusePackage();
        return;
    }
    // A cancel left over from an earlier run would stop the new one at its first entry. Flag and
    // limit are both set before the thread starts, as the worker reads them.
    m_cancelUnpack = false;
    m_unpackLimit = unpackLimit(bytes.size());
    _threadUnzipPgk = QThread::create([this] { doUnzipUpagePackage(); });
    _threadUnzipPgk->start();
}

void UpdatePackageInstaller::refusePackage()
{
    QFile::remove(packagePath());
    downUtilsDataDownloadFailed(QStringLiteral("Bad Signature"));
}

// Runs on the worker thread: no widget may be touched here, and beforeEachEntry is called on this
// thread too. A cancel takes effect between entries, when the callback returns true.
void UpdatePackageInstaller::doUnzipUpagePackage()
{
    const QString target = updateFolder();
    const plat::Zip::Result result = plat::Zip::unzip(
        packagePath(), target,
        [this] {
            if (beforeEachEntry)
                beforeEachEntry();
            return m_cancelUnpack.load();
        },
        m_unpackLimit);
    bool ok = result == plat::Zip::Result::Ok && !m_cancelUnpack && QDir().mkpath(markerFolder());
    if (!ok)
        QDir(target).removeRecursively();
    plat::MainThread::post(this, [this, ok] { onUnpacked(ok); });
}

void UpdatePackageInstaller::onUnpacked(bool ok)
{
    if (_threadUnzipPgk) {
        // The worker posts its result just before it ends and may still be finishing. A QThread
        // must not be deleted while it runs.
        _threadUnzipPgk->wait();
        delete _threadUnzipPgk;
        _threadUnzipPgk = nullptr;
    }
    // A cancel that came after the last entry still takes the files away.
    if (m_cancelUnpack) {
        QDir(updateFolder()).removeRecursively();
        return;
    }
    // Comes after the cancel check, so a user who stopped the update sees no failure message. Here
    // the offer returns even when it isn't forced, unlike after a failed download.
    if (!ok) {
        // Not left on "正在安装...": the user is told and may try again.
        qWarning("update package could not be unpacked");
        QFile::remove(packagePath());
        closeDownloadAlert();
        doShowUpdateAlert();
        // Last, so that it shows above the offer.
        PageBase::showNormAlert_message_btnTitle(QStringLiteral("提示"), kDownloadFailed, QString());
        return;
    }
    if (_downloadAlert) {
        _downloadAlert->setProValue(1.0);
        const QString title = QStringLiteral("新版本生效需关闭并重新启动客户端");
        _downloadAlert->setTitle(title);
        // The dialog's one-line title is narrower than this text at its own size.
        plat::Label* label = _downloadAlert->lbltitle;
        // Tries 17 down to 12 points and keeps the first size that fits; if none does, the title
        // stays at 12.
        for (int points = 17; points >= 12; --points) {
            label->setFont(plat::Fonts::bold(points));
            if (plat::Fonts::width(title, label->font()) <= label->frame().width())
                break;
        }
        // The new title also changes what the dialog's end means: uploadAlertViewEnded stops the
        // work only while the button still reads kCancel.
        _downloadAlert->setButtonTitle(kConfirmClose);
    }
}

void UpdatePackageInstaller::Callback_onCancelUpload_clickedButtonWithTitle_tag(UploadAlertView*,
                                                                                const QString& title, int)
{
    if (title == kCancel) {
        _downloadAlert.clear();
        stopDownload();
    } else if (title == kConfirmClose) {
        plat::MainThread::callLater(this, 300, [this] { delayRestartSpringBoard(); });
    }
}

void UpdatePackageInstaller::uploadAlertViewEnded(UploadAlertView* alert, int)
{
    if (alert != _downloadAlert)
        return;
    _downloadAlert.clear();
    // Stopped as its 取消 stops it, unless it was done and only waited to restart.
    if (alert->btnCancel->currentTitle() == kCancel)
        stopDownload();
}

// Covers whichever stage is under way: download, signature or unpack. It doesn't wait for the
// worker, whose files onUnpacked removes once it has stopped.
void UpdatePackageInstaller::stopDownload()
{
    if (_threadUnzipPgk)
        m_cancelUnpack = true;
    plat::Network::drop(m_signatureReply, this);
    DownUtils::instance()->doCancelDownload();
}

void UpdatePackageInstaller::delayRestartSpringBoard()
{
    Global::saveToDisk();
    StateSavers::save(StateSavers::Store::DownList);
    StateSavers::save(StateSavers::Store::MsgList);
    StateSavers::save(StateSavers::Store::LocalRecordManager);
    StateSavers::save(StateSavers::Store::UploadList);
    // Emitted after the saves, and receivers connected directly finish before the next line.
    // exit() only tells the event loop to end, so control still returns to the caller.
    emit programEnding();
    QCoreApplication::exit(0);
}

void UpdatePackageInstaller::downUtilsDataDownloadFailed(const QString&)
{
    // The reason may carry the address; it is not logged.
    downUtilsDataDownloadCancel();
    // Last, so that it shows above a forced offer.
    PageBase::showNormAlert_message_btnTitle(QStringLiteral("提示"), kDownloadFailed, QString());
}

void UpdatePackageInstaller::downUtilsDataDownloadCancel()
{
    // Ends the attempt without a message; downUtilsDataDownloadFailed adds one. Only a forced
    // update is offered again at once.
    closeDownloadAlert();
    if (isForced())
        doShowUpdateAlert();
}

void UpdatePackageInstaller::closeDownloadAlert()
{
    if (UploadAlertView* alert = _downloadAlert.data()) {
        // Cleared before the dismissal, which may call uploadAlertViewEnded: with the field
        // already null, that handler doesn't match the dialog and stops nothing.
        _downloadAlert.clear();
        alert->dismissAnimated(false);
    }
}
