/*
 * Uploads a work's audio and registers it with the server as a tone. Each file takes two commands,
 * one for an upload address and one for the transfer; a work with isActivity set sends two files
 * before the single registration. CMDCallback_data_cmd() leads each reply to the next step, and
 * fail() ends the chain. A pending m_registerCmd is the turning point: before it a cancel stops
 * the upload, after it the registration runs on and letGo() or takeUp() decides what becomes of
 * the result.
 */
#include "crbt/CRBTUpload.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/LocalRecordManager.h"
#include "core/RecordValue.h"
#include "crbt/CRBTManager.h"
#include "crbt/UploadProgressHook.h"
#include "crbt/UploadWithdrawal.h"
#include "platform/MainThread.h"

#include <QFileInfo>

namespace {

// Clearing the pointer matters as much as the cancel: cancel(), letGo() and takeUp() read a set
// m_registerCmd as a registration in progress.
void release(QPointer<CMDHelper>& command)
{
    if (command)
        command->cancelConnect();
    command = nullptr;
}

} // namespace

CRBTUpload::CRBTUpload(const TrackInfoPtr& track)
    : CRBTOperation(CRBTManager::kOperUpload)
    , m_trk(track)
{
}

CRBTUpload::~CRBTUpload()
{
    dropCommands();
}

void CRBTUpload::dropCommands()
{
    release(m_addressCmd);
    release(m_transferCmd);
    release(m_registerCmd);
}

void CRBTUpload::showDialog()
{
    if (!m_displayAlert)
        return;
    // The dialog holds only a weak reference, so it does not keep the upload alive, and a click
    // after the upload is gone does nothing.
    const std::weak_ptr<CRBTOperation> weak = weak_from_this();
    UploadProgressHook::instance()->show(QStringLiteral("正在上传DIY铃声"), kDialogTag, [weak] {
        if (const auto self = std::static_pointer_cast<CRBTUpload>(weak.lock()))
            self->Callback_onCancelUpload_clickedButtonWithTitle_tag(QStringLiteral("取消"), kDialogTag);
    });
    m_dialogShown = true;
}

void CRBTUpload::main()
{
    // An upload of no work fails at once, before any dialog or request.
    if (!m_trk) {
        // fail() cannot be used here, because it writes to m_trk.
        setState(StateFailed);
        notify();
        return;
    }
    showDialog();
    m_hasMultiUploadItem = m_trk->isActivity;
    m_curExcuteType = 0;
    doGetUploadUrl();
}

// m_curExcuteType still names the previous file here; onAddressReply() moves it on. For two files:
// at 0 the address is asked for targetFilePath, the reply makes it 1 and sends that file; at 1 the
// address is asked for targetMp3FilePath, the reply makes it 2 and sends that one.
void CRBTUpload::doGetUploadUrl()
{
    const QString file = m_curExcuteType == 1 ? m_trk->targetMp3FilePath : m_trk->targetFilePath;
    release(m_addressCmd);
    m_addressCmd = CMDs::CMD_get_uploadurl_filename(this, QFileInfo(file).fileName());
    m_trk->uploadState = 1;
}

void CRBTUpload::closeDialog()
{
    if (m_dialogShown)
        UploadProgressHook::instance()->close();
    m_dialogShown = false;
}

void CRBTUpload::cancel()
{
    // Once the registration is sent or has succeeded, the upload is not cancelled: only the dialog
    // closes and m_settingEnded is set. The state stays as it is and nothing is posted.
    if (m_registerCmd || state() == StateSucceeded) {
        m_settingEnded = true;
        closeDialog();
        return;
    }
    // Marking comes first, so replies arriving later are ignored and notify() finds
    // StateCancelled, the one state it still posts after a cancel.
    if (!markCancelled())
        return;
    closeDialog();
    dropCommands();
    m_trk->uploadProgress = 0;
    m_trk->uploadState = 0;
    notify();
}

// Gives the work up and returns false only if the upload had already finished. A registration in
// progress cannot be taken back at this point, so m_withdrawOnReply leaves the withdrawal to
// onRegistrationReply().
bool CRBTUpload::letGo()
{
    if (isFinished())
        return false;
    if (!m_registerCmd) {
        // Nothing of it has reached the server's library yet.
        cancel();
        return true;
    }
    m_withdrawOnReply = true;
    m_settingEnded = true;
    closeDialog();
    return true;
}

// Joins an upload whose registration is still pending, undoing the m_settingEnded of an earlier
// cancel(). It refuses after letGo(), since that registration is going to be withdrawn. The dialog
// opens again at the progress already reached.
bool CRBTUpload::takeUp()
{
    if (!m_registerCmd || m_withdrawOnReply || isCancelled())
        return false;
    m_settingEnded = false;
    showDialog();
    if (m_dialogShown)
        UploadProgressHook::instance()->setProgress(m_trk->uploadProgress);
    return true;
}

void CRBTUpload::Callback_onCancelUpload_clickedButtonWithTitle_tag(const QString&, int)
{
    const CRBTOperationPtr self = shared_from_this();
    cancel();
}

void CRBTUpload::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    const CRBTOperationPtr self = shared_from_this();
    if (request == m_addressCmd)
        m_addressCmd = nullptr;
    else if (request == m_transferCmd)
        m_transferCmd = nullptr;
    else if (request == m_registerCmd)
        m_registerCmd = nullptr;
    if (request)
        request->deleteLater();
    if (isCancelled())
        return;
    if (cmd == QLatin1String("get_uploadurl"))
        onAddressReply(data);
    else if (cmd == QLatin1String("do_upload"))
        onTransferReply(data);
    else if (cmd == QLatin1String("upload_userring"))
        onRegistrationReply(data);
}

void CRBTUpload::onAddressReply(const QVariant& data)
{
    const std::optional<QVariantMap> inner = dataOfCmdData(data);
    if (codeOfCmdData(data) != 1 || !inner) {
        fail(msgOfCmdData(data));
        return;
    }
    // A missing key becomes an empty string and is sent on as such.
    auto text = [&](const char* key) {
        return RecordValue::toText(inner->value(QString::fromLatin1(key))).value_or(QString());
    };
    // Goes from 0 to 1 for the first file and from 1 to 2 for the second.
    m_curExcuteType = m_curExcuteType == 1 ? 2 : 1;
    const QString file = m_curExcuteType == 2 ? m_trk->targetMp3FilePath : m_trk->targetFilePath;
    release(m_transferCmd);
    m_transferCmd = CMDs::CMD_do_upload_url_signature_policy_filePath(this, text("url"), text("signature"),
                                                                     text("policy"), file);
}

void CRBTUpload::CMDCallback_upload_sendBytes_totalBytes(const QString& cmd, qint64 bytesSent, qint64 bytesTotal)
{
    if (cmd != QLatin1String("do_upload") || isCancelled() || bytesTotal <= 0)
        return;
    const CRBTOperationPtr self = shared_from_this();
    // With two files each one fills half the bar: the first fully sent gives (1 + 0) / 2 = 0.5,
    // the second half sent gives (0.5 + 1) / 2 = 0.75. A single file at 990 of 1000 bytes gives
    // 0.99 and is held at 0.95.
    double fraction = double(bytesSent) / double(bytesTotal);
    if (m_hasMultiUploadItem)
        fraction = (fraction + (m_curExcuteType == 2 ? 1 : 0)) / 2;
    // A full bar waits for the registration.
    m_trk->uploadProgress = float(std::min(fraction, 0.95));
    if (m_dialogShown)
        UploadProgressHook::instance()->setProgress(m_trk->uploadProgress);
    m_trk->uploadState = 1;
    notify();
}

void CRBTUpload::onTransferReply(const QVariant& data)
{
    const QVariantMap reply = data.typeId() == QMetaType::QVariantMap ? data.toMap() : QVariantMap();
    const QString url = RecordValue::toText(reply.value(QStringLiteral("url"))).value_or(QString());
    // Success is code 200 here, not 1 as in the other replies, and the url lies in the reply
    // itself rather than under "data".
    if (codeOfCmdData(data) != 200 || url.isEmpty()) {
        fail(QStringLiteral("上传失败"));
        return;
    }
    if (m_hasMultiUploadItem && m_curExcuteType == 1) {
        m_urlAfterUploadWithM4r = url;
        doGetUploadUrl();
        return;
    }
    if (m_hasMultiUploadItem) {
        m_urlAfterUploadWithMp3 = url;
        // The two-argument arg() fills both places in one pass. Chained calls would take a "%2F"
        // inside the first url for the second place.
        sendRegistration(QStringLiteral("%1|%2").arg(m_urlAfterUploadWithM4r, m_urlAfterUploadWithMp3));
        return;
    }
    sendRegistration(url);
}

// Suppose a work with trkID 7 is registered and the server answers 900. trkID becomes 900, but the
// stored registration keeps backring 7, so registering it again sends 7 and not 900.
void CRBTUpload::sendRegistration(const QString& url)
{
    release(m_registerCmd);
    const bool activity = m_hasMultiUploadItem;
    // Until its first registration a work's identifier is its background's;
    // after it, the registration's: a registration made again names what the
    // first one named.
    m_registration = m_trk->registration.value_or(
        TrackInfo::Registration{m_trk->trkID, qint64(m_trk->trkSize), m_trk->recording, 0});
    // The play time is cut to whole seconds, not rounded: "29.8" is sent as 29. Text that is no
    // number becomes 0.
    m_registerCmd =
        CMDs::CMD_upload_userring_url_backring_title_usetype_objid_introduction_playtime_filesize_type_ispublic_recording(
            this, url, m_registration.backring, m_trk->trkName, activity ? 2 : 1,
            activity ? QString::number(m_trk->partid) : QString(), m_trk->synopsis, int(m_trk->m4rplaytime.toDouble()),
            m_registration.filesize, m_trk->ringType, m_trk->ispublic, m_registration.recording);
}

void CRBTUpload::onRegistrationReply(const QVariant& data)
{
    const std::optional<QVariantMap> inner = dataOfCmdData(data);
    // A refused registration ends in fail(), even when letGo() was called meanwhile.
    if (codeOfCmdData(data) != 1) {
        fail(msgOfCmdData(data));
        return;
    }
    if (m_dialogShown)
        UploadProgressHook::instance()->setProgress(1.0);
    closeDialog();
    // The server's identifiers are 64-bit.
    if (inner) {
        // Without a readable userringid the track keeps the identifier it had.
        if (const auto id = RecordValue::toInt64(inner->value(QStringLiteral("userringid"))))
            m_trk->trkID = *id;
    }
    m_trk->isPersonalCRBT = true;
    m_registration.uid = Global::getCurrentPUID();
    m_trk->registration = m_registration;
    m_trk->uploadProgress = 0;
    m_trk->uploadState = 0;
    // Checked only after the track has its new identifier and registration, because
    // UploadWithdrawal works from the track. The upload then ends as StateCancelled, not
    // StateSucceeded.
    if (m_withdrawOnReply) {
        // The work was let go meanwhile: its registration goes with it.
        markCancelled();
        notify();
        UploadWithdrawal::letGo(m_trk);
        return;
    }
    // The carrier holds the work by its name: a work set straight from the
    // studio is listed nowhere on the device, yet no later work takes it.
    if (!m_trk->isActivity)
        LocalRecordManager::doAddCrbtTrkDIYName(m_trk);
    LocalRecordManager::saveDIYToDisk();
    setState(StateSucceeded);
    setResultMsg(msgOfCmdData(data));
    CRBTManager::instance()->markListDirty();
    // The call keeps the operation alive until it has run; it belongs to the
    // manager, since a call owned by the operation would delete it from
    // inside its own destruction once it held the last reference.
    const CRBTOperationPtr self = shared_from_this();
    // The state is StateSucceeded from now on, but the event follows only after the delay. A
    // cancel() in between just closes the dialog, so the event is still posted.
    plat::MainThread::callLater(CRBTManager::instance(), kSuccessEventDelayMs, [self] {
        if (!self->isCancelled())
            static_cast<CRBTUpload*>(self.get())->notify();
    });
}

// Needs a non-null m_trk. The track is reset before notify(), so listeners already see progress 0
// and uploadState 3.
void CRBTUpload::fail(const QString& msg)
{
    closeDialog();
    setState(StateFailed);
    setResultMsg(msg);
    m_trk->uploadProgress = 0;
    m_trk->uploadState = 3;
    notify();
}
