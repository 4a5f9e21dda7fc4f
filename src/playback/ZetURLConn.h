#pragma once

#include "playback/ZetOperation.h"

#include <QByteArray>
#include <QDateTime>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <atomic>

class QEventLoop;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One HTTP GET run synchronously on a pool worker inside its own event loop:
// parses the reply headers, follows redirects itself, enforces an idle
// time-out and offers hooks to subclasses. Every connection callback runs on
// the worker thread, except the failure callback of a cancel, which runs on
// the cancelling thread. Exactly one of the finished and failed callbacks
// runs per operation.
class ZetURLConn : public ZetOperation
{
public:
    static constexpr int kIdleTimeoutMs = 30000;

    ZetURLConn();
    ~ZetURLConn() override;

    virtual QUrl makeURL();
    virtual bool urlConnWillRun();
    virtual void urlConnDidFinished();
    void main() override;
    void cancel() override;

    bool isStatusCodeRedirect() const;
    bool isStatusCodeSuccess() const;
    bool isSupportRangeHeader() const;
    bool checkLastModifiedWithExpectedDate(const QDateTime& expected) const;
    bool checkContentRangeWithExpectedOffset_Length_FullLength(qint64 offset, qint64 length, qint64 fullLength) const;

    bool isError() const { return m_isError.load(); }
    QUrl targetURL() const;
    bool isTerminateConnPoolWhenError() const { return m_terminatePoolWhenError.load(); }
    void setTerminateConnPoolWhenError(bool value) { m_terminatePoolWhenError.store(value); }
    int cachePolicyType() const { return m_cachePolicyType.load(); }
    void setCachePolicyType(int value) { m_cachePolicyType.store(value); }

    // Header parsing, public so the rules can be checked on their own.
    void proccessHTTPResponseHeaders(const QList<QPair<QByteArray, QByteArray>>& headers);

    // What the last response said (written on the worker thread).
    QUrl FinalURL;
    int StatusCode = 0;
    QString ContentType;
    qint64 ContentLength = 0;
    QDateTime LastModified;
    int AcceptRanges = 0;
    QString ContentRange;
    qint64 ContentRangeFirstBytePos = -1;
    qint64 ContentRangeLastBytePos = -1;
    qint64 ContentRangeInstanceLength = -1;
    QString ETag;

protected:
    virtual void connection_didReceiveResponse();
    // Returns the request to send for a redirect.
    virtual QNetworkRequest connection_willSendRequest_redirectResponse(const QNetworkRequest& request);
    virtual void connection_didReceiveData(const QByteArray& data);
    virtual void connectionDidFinishLoading();
    // An empty error text for a cancel.
    virtual void connection_didFailWithError(const QString& error);
    void handleTimeout();

    // True once the finished or failed callback was claimed.
    bool hasEnded() const { return m_ended.load(); }

    QNetworkRequest urlRequest;
    std::atomic<bool> isShouldKeepRunning{true};

private:
    bool claimEnding();
    void startRequest(const QNetworkRequest& request);
    void onMetaData();
    void onReadyRead();
    void onReplyFinished();
    void continueMainProc();

    QUrl m_targetURL;
    std::atomic<bool> m_isError{false};
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_terminatePoolWhenError{false};
    std::atomic<int> m_cachePolicyType{0};
    // Worker-thread objects, alive during main().
    QPointer<QObject> m_runContext;
    QNetworkAccessManager* m_manager = nullptr;
    QNetworkReply* m_reply = nullptr;
    QTimer* m_timer = nullptr;
    QEventLoop* m_loop = nullptr;
    bool m_responseSeen = false;
    qint64 m_bodyBytes = 0; // of the current response
    int m_redirects = 0;
};
