/*
 * Fetches one file over HTTP into a memory buffer, then writes it to the save path. A start resets
 * the counters and connects the reply's signals; the response headers are checked first, body
 * pieces are then appended and reported, and the finish handler compares the received size with
 * the announced one before writing. Failures and results go to the delegate, which may cancel or
 * restart from inside a report.
 */
#include "navigation/DownUtils.h"

#include "core/setUtil.h"
#include "platform/AtomicFile.h"
#include "platform/Network.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

DownUtils* DownUtils::instance()
{
    static DownUtils* downloader = new DownUtils;
    return downloader;
}

void DownUtils::doStartDownload_saveFileName(const QString& address, const QString& savePath)
{
    _fileSavePath = savePath;
    _curPgrVal = 0;
    _totalSize = 0;
    myBuf = QByteArray();
    // The previous transfer ends before the network check, so it stops even when the new one
    // cannot begin.
    dropConnection();
    if (!setUtil::canConnectNet())
        return;
    QNetworkRequest request{QUrl(address)};
    // A server that honours the range answers 206 with the whole file, hence the response check
    // takes 206 beside 200.
    request.setRawHeader("RANGE", "bytes=0-");
    // Lengths and progress are counted in the bytes of the file itself.
    request.setRawHeader("Accept-Encoding", "identity");
    m_accepted = false;
    QNetworkReply* reply = plat::Network::manager()->get(request);
    m_connection = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &DownUtils::connection_didReceiveResponse);
    connect(reply, &QNetworkReply::readyRead, this, &DownUtils::connection_didReceiveData);
    connect(reply, &QNetworkReply::finished, this, &DownUtils::connectionDidFinishLoading);
}

void DownUtils::doCancelDownload()
{
    dropConnection();
    myBuf = QByteArray();
    if (DownUtilsDelegate* d = _delegate.get())
        d->downUtilsDataDownloadCancel();
}

void DownUtils::connection_didReceiveResponse()
{
    QNetworkReply* reply = m_connection.data();
    // Signals of a replaced reply are ignored, and repeated header signals report the start once.
    if (!reply || sender() != reply || m_accepted)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400 && reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
        return; // followed by the network layer
    m_accepted = true;
    if (DownUtilsDelegate* d = _delegate.get())
        d->downUtilsDataDownloadStared();
    // The receiver may have cancelled or restarted during the report.
    if (m_connection != reply)
        return;
    bool known = false;
    const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&known);
    // An error page is no package, whatever its length.
    if (!known || length <= 0 || (status != 200 && status != 206)) {
        fail(QStringLiteral("Invalid URL"));
        return;
    }
    if (length > kMaxFileBytes) {
        fail(QStringLiteral("File Too Large"));
        return;
    }
    myBuf = QByteArray();
    myBuf.reserve(length);
    _totalSize = length + _curPgrVal;
    _curPgrVal = 0;
}

void DownUtils::connection_didReceiveData()
{
    QNetworkReply* reply = m_connection.data();
    if (!reply || sender() != reply || !m_accepted)
        return;
    const QByteArray piece = reply->readAll();
    if (piece.isEmpty())
        return;
    // Tested before appending, so a body longer than announced cannot grow the buffer past the
    // limit.
    if (_curPgrVal + piece.size() > kMaxFileBytes) {
        fail(QStringLiteral("File Too Large"));
        return;
    }
    _curPgrVal += piece.size();
    myBuf.append(piece);
    // The division is on integers: 1536 bytes are reported as 1.
    if (DownUtilsDelegate* d = _delegate.get())
        d->downUtilsDataReceiveingData_total(double(_curPgrVal / 1024), double(_totalSize / 1024));
}

void DownUtils::connectionDidFinishLoading()
{
    QNetworkReply* reply = m_connection.data();
    if (!reply || sender() != reply)
        return;
    // Takes in the bytes not yet read. Called directly from this slot, the method still sees the
    // reply as its sender.
    if (m_accepted && reply->bytesAvailable() > 0)
        connection_didReceiveData();
    // That last piece may have failed the download, or its report may have led the receiver to
    // cancel.
    if (m_connection != reply)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        const QString reason = reply->errorString();
        fail(reason);
        return;
    }
    // Dropped before any report, so that a download the receiver starts from one is not cut off
    // here. The counters keep their values for the check below.
    dropConnection();
    // A body shorter than announced is a broken transfer, not a package.
    if (_curPgrVal < kMinFileBytes || _curPgrVal != _totalSize) {
        myBuf = QByteArray();
        if (DownUtilsDelegate* d = _delegate.get())
            d->downUtilsDataDownloadFailed(QStringLiteral("Did Finish Failed"));
        return;
    }
    const bool written = plat::AtomicFile::write(_fileSavePath, myBuf);
    myBuf = QByteArray();
    if (!written) {
        if (DownUtilsDelegate* d = _delegate.get())
            d->downUtilsDataDownloadFailed(QStringLiteral("Did Finish Failed"));
        return;
    }
    // Only the last extension goes: "pack.1.2.zip" is reported as "pack.1.2".
    if (DownUtilsDelegate* d = _delegate.get())
        d->downUtilsDataDownloadFinished(QFileInfo(_fileSavePath).completeBaseName());
}

void DownUtils::fail(const QString& reason)
{
    dropConnection();
    myBuf = QByteArray();
    if (DownUtilsDelegate* d = _delegate.get())
        d->downUtilsDataDownloadFailed(reason);
}

void DownUtils::dropConnection()
{
    m_accepted = false;
    plat::Network::drop(m_connection, this);
}
