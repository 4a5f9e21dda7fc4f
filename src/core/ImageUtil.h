#pragma once

#include "core/CMDDelegate.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class QNetworkReply;

// Loads one picture named by the server (an "http://" address, kept in the
// image cache "App-<MD5>.jpg") or one of the application's own pictures by
// name, and hands it to the receiver with the caller's key and index.
//
// The caller owns the loader and ends it with cancelConnection(), normally
// from the receiver's callback; a loader without receiver releases itself
// when its answer falls due. Main thread only.
class ImageUtil : public QObject
{
    Q_OBJECT

public:
    // A new loader answering to receiver (may be null).
    static ImageUtil* init(CMDDelegate* receiver);
    ~ImageUtil() override;

    // Starts the one request of this loader. The answer is
    // Cache_GetImage_img_itemKey_arrIndex; a cached picture comes after this
    // call has returned, a resource picture within it.
    void GetImage_itemKey_arrIndex(const QString& imgUrl, qint64 itemKey, int index);
    // Cancels and drops a running download, clears the receiver and releases
    // the loader; no answer follows.
    void cancelConnection();

    // The cached picture of an address, or null; a cache file that is no
    // picture is deleted. Fetches nothing.
    static QImage getImageOnCacheWithPicUrl(const QString& imgUrl);
    // The cache file of an address.
    static QString cacheFilePath(const QString& imgUrl);

    // The picture cropped around its centre to the size's proportions, then
    // scaled to the size.
    static QImage captureImage_size(const QImage& image, const QSize& size);
    // The picture drawn into a new picture of exactly that size.
    static QImage scaleToSize(const QImage& image, const QSize& size);

    QString imgUrl() const { return _imgUrl; }

private:
    explicit ImageUtil(CMDDelegate* receiver);
    void startDownload();
    void onDownloadFinished();
    void answer(const QImage& image);
    void dropConnection();

    QByteArray httpBuf;
    QPointer<QNetworkReply> con;
    QString _imgUrl;
    QString cacheFileName;
    qint64 _itemKey = 0;
    CMDDelegate::Ref _delegate;
    int _index = 0;
    bool m_cancelled = false;
};
