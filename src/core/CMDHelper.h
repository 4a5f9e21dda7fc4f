#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "core/CMDDelegate.h"
#include "platform/Delivery.h"
#include "platform/MainThread.h"

class QNetworkReply;
class QNetworkRequest;

// One request to the server: signs it, answers from the reply cache or sends
// it, parks it until a login when it needs a user, and gives its receiver
// exactly one answer through CMDDelegate::CMDCallback_data_cmd.
//
// Ownership: the caller of the starting operation owns the request. It gives it
// up inside its CMDCallback_data_cmd (deleteLater() or delete) or earlier with
// cancelConnect(); both are safe at any time, also after the answer. A request
// whose receiver is gone when its answer falls due releases itself, so owners
// that are not the receiver keep it in a QPointer.
//
// A request lives on the thread that made it; that thread needs a running
// event loop.
class CMDHelper : public QObject
{
    Q_OBJECT

public:
    // Posted (no sender, no details), on the request's thread, when the
    // server answers again after a request of it went unanswered: what
    // waited for the server may go now.
    static inline const QString kServerAnsweredAgainNotification = QStringLiteral("CMDHelperServerAnsweredAgain");

    explicit CMDHelper(QObject* parent = nullptr);
    ~CMDHelper() override;

    // Starts a request. hasCache gives it a reply-cache file; isCache prefers
    // a cached reply to the network.
    void Call_args_delegate_isCache_hasCache(const QString& cmd, const QString& args, CMDDelegate* receiver,
                                             bool isCache, bool hasCache);
    // As above; the cache is preferred when refDate is invalid, or when the
    // cache file was modified less than a whole second before refDate.
    void Call_args_delegate_refDate_hasCache(const QString& cmd, const QString& args, CMDDelegate* receiver,
                                             const QDateTime& refDate, bool hasCache);
    // As the first; baseData (the head picture) goes after the POST body.
    void Call_args_delegate_baseData_isCache_hasCache(const QString& cmd, const QString& args,
                                                      CMDDelegate* receiver, const QString& baseData,
                                                      bool isCache, bool hasCache);
    // The multipart upload of policy, signature and a file to url.
    void CallOnPostWithUrl_delegate_url_signature_policy_filePath(const QString& cmd, CMDDelegate* receiver,
                                                                  const QString& url, const QString& signature,
                                                                  const QString& policy, const QString& filePath);

    // Ends the request at once and releases it; no answer follows.
    void cancelConnect();
    // The login this parked request waited for has ended.
    void doCallAfterLogined(bool success);

    // The signed GET address of a command.
    QString getChimLorCMDUri_args(const QString& cmd, const QString& args) const;
    // Upper-case hex MD5 of the text's UTF-8 bytes.
    static QString getMD5(const QString& text);

    // The signed address for the given parameters: keys sorted by code
    // point, every value escaped as a query component, the hash of the
    // unescaped values and the signing key appended.
    static QString signAddress(const QString& baseUrl, const QVariantMap& params, const QString& signKey);
    // The reply-cache file of a command and its argument text.
    static QString cacheFilePath(const QString& cmd, const QString& args);
    static QString cacheFolder();

    // Multipart upload body and its content type.
    static QByteArray uploadBoundary();
    static QByteArray multipartBody(const QString& policy, const QString& signature, const QString& fileName,
                                    const QByteArray& fileBytes);
    static QByteArray multipartContentType();

    // The idle time-out (90 s); tests shorten it.
    static void setIdleTimeoutMs(int ms);
    static int idleTimeoutMs();

    // Read by receivers.
    QString position() const { return m_position; }
    qint32 objID() const { return m_objID; }
    bool isGetCache() const { return m_isGetCache; }
    QString myCmd() const { return m_myCmd; }
    QString baseData() const { return m_baseData; }
    void setBaseData(const QString& baseData) { m_baseData = baseData; }

private:
    enum class Method { None, Get, Post };

    bool getCache();
    void HTTP_GET(const QString& address);
    void send(Method method, const QString& addressOrBody);
    void startConnection(const QNetworkRequest& request, const QByteArray& verb, const QByteArray& body);
    void connectNow(const QNetworkRequest& request, const QByteArray& verb, const QByteArray& body);
    void onMetaData();
    void onBytes();
    void onIdleTimeout();
    void onFinished();
    void fail();
    void complete();
    void answerNoneNow();
    void do_local_get();
    void dropConnection();
    void armIdleTimer();
    void showToast();
    void endAnswer();
    void teardown();

    CMDDelegate::Ref m_receiver;
    QByteArray m_myBuf;
    QVariant m_myData;
    QString m_position;
    QString m_myCmd;
    QString m_cacheFileName2;
    QString m_params;
    bool m_isGetCache = false;
    QPointer<QNetworkReply> m_con;
    Method m_method = Method::None;
    qint32 m_objID = 0;
    QString m_baseData;

    plat::DelayedCall m_idle;
    bool m_toastShown = false;
    // The toast's end runs as the step that showed it.
    plat::Delivery::Answer m_toastStep;
    bool m_refused = false; // the server answered with an error status
    bool m_answered = false;
    bool m_cancelled = false;
    bool m_released = false;
};
