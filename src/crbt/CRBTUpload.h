#pragma once

#include "core/TrackInfo.h"
#include "crbt/CRBTOperation.h"

#include <QPointer>

class CMDHelper;

// Uploads one of the user's DIY tones: asks for an upload address, posts the
// file (two files for an activity work), then registers the stored file,
// which gives the tone its identifier at the server. Runs on the main thread.
class CRBTUpload : public CRBTOperation
{
    Q_OBJECT

public:
    static constexpr int kDialogTag = 1;
    // The delay of the success event after the registration's reply (ms).
    static constexpr int kSuccessEventDelayMs = 300;

    explicit CRBTUpload(const TrackInfoPtr& track);
    ~CRBTUpload() override;

    TrackInfoPtr trk() const { return m_trk; }
    bool displayAlert() const { return m_displayAlert; }
    void setDisplayAlert(bool on) { m_displayAlert = on; }
    bool hasMultiUploadItem() const { return m_hasMultiUploadItem; }
    int curExcuteType() const { return m_curExcuteType; }
    QString urlAfterUploadWithM4r() const { return m_urlAfterUploadWithM4r; }
    QString urlAfterUploadWithMp3() const { return m_urlAfterUploadWithMp3; }

    void main() override;
    // Once the registration has gone, the server may take it: the upload is
    // the work's whatever comes after, and a cancel closes its dialog and
    // ends what was to follow it (settingEnded()).
    void cancel() override;
    // Cancelled once its registration had gone: the work carries the
    // registration when it is answered, and nothing is set for it.
    bool settingEnded() const { return m_settingEnded; }
    // The work is let go: an upload not yet registered stops, a registration
    // on its way is withdrawn when its reply comes. False when the upload has
    // ended (the work carries its registration or none).
    bool letGo();
    // Asked again while its registration is on its way: the dialog comes back
    // and what follows the upload follows it again, with no second
    // registration. False when it cannot be.
    bool takeUp();
    // The dialog goes; the upload goes on without it.
    void closeDialog();
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;
    void CMDCallback_upload_sendBytes_totalBytes(const QString& cmd, qint64 bytesSent, qint64 bytesTotal) override;
    // The dialog's "取消".
    void Callback_onCancelUpload_clickedButtonWithTitle_tag(const QString& title, int tag);

private:
    void showDialog();
    void doGetUploadUrl();
    void onAddressReply(const QVariant& data);
    void onTransferReply(const QVariant& data);
    void onRegistrationReply(const QVariant& data);
    void sendRegistration(const QString& url);
    void fail(const QString& msg);
    void dropCommands();

    TrackInfoPtr m_trk;
    bool m_displayAlert = true;
    bool m_dialogShown = false;
    bool m_settingEnded = false;
    bool m_withdrawOnReply = false;
    bool m_hasMultiUploadItem = false;
    int m_curExcuteType = 0;
    QString m_urlAfterUploadWithM4r;
    QString m_urlAfterUploadWithMp3;
    TrackInfo::Registration m_registration;
    QPointer<CMDHelper> m_addressCmd;
    QPointer<CMDHelper> m_transferCmd;
    QPointer<CMDHelper> m_registerCmd;
};
