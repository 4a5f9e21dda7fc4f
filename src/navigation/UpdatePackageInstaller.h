#pragma once

#include "navigation/DownUtilsDelegate.h"
#include "shell/NormAlertView.h"
#include "shell/UploadAlertView.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QNetworkReply;
class QThread;

// The update the check-in reply offers: asks the user, downloads a package
// with a progress dialog, verifies its Ed25519 signature (the package address
// plus ".sig", checked against the "updatekey" setting), unpacks it on a
// worker thread into the "update" folder beside the program and, when the
// user confirms, saves everything and ends the program. Other addresses are
// opened outside. The navigation hub owns one.
class UpdatePackageInstaller : public QObject,
                               public NormAlertViewDelegate,
                               public UploadAlertViewDelegate,
                               public DownUtilsDelegate
{
    Q_OBJECT
public:
    explicit UpdatePackageInstaller(QObject* parent = nullptr);
    ~UpdatePackageInstaller() override;

    // The check-in reply's "isupdate" (1: forced) and "updateaddress".
    void doExcuteUpdateVersion_updateAddress(int isupdate, const QString& address);
    void doShowUpdateAlert();
    void doDownDebFile(const QString& address);

    // Library/VornKepSetup_Caches/Local/chimLorup_upgrade_pgk.zip
    static QString packagePath();
    // The bundle's "update" folder and the marker folder inside it.
    static QString updateFolder();
    static QString markerFolder();

    bool isForced() const { return _isupdate == 1; }
    QString updateAddress() const { return _updateAddress; }
    UploadAlertView* downloadAlert() const { return _downloadAlert; }
    bool isUnpacking() const { return _threadUnzipPgk != nullptr; }

    // Whether this build runs as a system package, the only one that can take
    // a ".zip" package (Global::isDebVersion unless replaced).
    std::function<bool()> isPackageBuild;
    // Called on the worker thread before each entry is unpacked; tests hold
    // the unpacking there.
    std::function<void()> beforeEachEntry;

    void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag) override;
    void Callback_onCancelUpload_clickedButtonWithTitle_tag(UploadAlertView* alert, const QString& title,
                                                            int tag) override;
    void uploadAlertViewEnded(UploadAlertView* alert, int tag) override;
    void downUtilsDataDownloadStared() override {}
    void downUtilsDataReceiveingData_total(double receivedKB, double totalKB) override;
    void downUtilsDataDownloadFinished(const QString& fileName) override;
    void downUtilsDataDownloadFailed(const QString& reason) override;
    void downUtilsDataDownloadCancel() override;

signals:
    // The saves are done; the program is about to end.
    void programEnding();

private:
    void verifyPackage();
    void onSignatureArrived();
    void refusePackage();
    void doUnzipUpagePackage();
    void onUnpacked(bool ok);
    void delayRestartSpringBoard();
    void closeDownloadAlert();
    void stopDownload();

    int _isupdate = 0;
    QString _updateAddress;
    QString m_downloadAddress;
    QPointer<UploadAlertView> _downloadAlert;
    QThread* _threadUnzipPgk = nullptr;
    std::atomic<bool> m_cancelUnpack{false};
    qint64 m_unpackLimit = 0; // set before the unpacking thread starts
    QPointer<QNetworkReply> m_signatureReply;
};
