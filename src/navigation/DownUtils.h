#pragma once

#include "navigation/DownUtilsDelegate.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkReply;

// Downloads one whole file into memory and writes it once complete (update
// packages). One download at a time; a new start replaces the previous one.
class DownUtils : public QObject
{
    Q_OBJECT
public:
    static DownUtils* instance();

    // Files below this size are refused as broken downloads.
    static constexpr qint64 kMinFileBytes = 51200;
    // The whole file is held in memory: a larger announced length is refused.
    static constexpr qint64 kMaxFileBytes = qint64(256) << 20;

    // Nothing is sent (and nothing reported) while the network may not be used.
    void doStartDownload_saveFileName(const QString& address, const QString& savePath);
    void doCancelDownload();
    bool isDownloading() const { return !m_connection.isNull(); }

    DownUtilsDelegate* delegate() const { return _delegate.get(); }
    void setDelegate(DownUtilsDelegate* delegate) { _delegate = delegate; }

private:
    DownUtils() = default;
    void connection_didReceiveResponse();
    void connection_didReceiveData();
    void connectionDidFinishLoading();
    void fail(const QString& reason);
    void dropConnection();

    DownUtilsDelegate::Ref _delegate;
    QString _fileSavePath;
    QPointer<QNetworkReply> m_connection;
    QByteArray myBuf;
    qint64 _curPgrVal = 0;
    qint64 _totalSize = 0;
    bool m_accepted = false;
};
