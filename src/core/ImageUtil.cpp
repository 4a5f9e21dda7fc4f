#include "core/ImageUtil.h"

#include "core/CMDHelper.h"
#include "core/setUtil.h"

#include "platform/AtomicFile.h"
#include "platform/Network.h"
#include "platform/ui/Images.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>

namespace {

// No picture the server names is anywhere near this; more is not a picture.
constexpr qint64 kMaxPictureBytes = 16 * 1024 * 1024;
constexpr int kTransferTimeoutMs = 60000;

QImage decodePicture(const QByteArray& bytes)
{
    // No format is given, so Qt recognises it from the bytes; the ".jpg" of the cache files does
    // not matter.
    QImage image = QImage::fromData(bytes);
    return image.width() > 0 ? image : QImage();
}

} // namespace

ImageUtil* ImageUtil::init(CMDDelegate* receiver)
{
    return new ImageUtil(receiver);
}

ImageUtil::ImageUtil(CMDDelegate* receiver) : _delegate(receiver) {}

ImageUtil::~ImageUtil()
{
    dropConnection();
}

QString ImageUtil::cacheFilePath(const QString& imgUrl)
{
    return QDir(CMDHelper::cacheFolder())
        .filePath(QStringLiteral("App-%1.jpg").arg(CMDHelper::getMD5(imgUrl)));
}

void ImageUtil::GetImage_itemKey_arrIndex(const QString& imgUrl, qint64 itemKey, int index)
{
    _itemKey = itemKey;
    _index = index;
    _imgUrl = imgUrl;

    if (!imgUrl.startsWith(QStringLiteral("http://"))) {
        // A picture name never reaches outside the resources.
        const bool known = !imgUrl.isEmpty() && !imgUrl.contains(u'/') && !imgUrl.contains(u'\\')
            && plat::Images::exists(imgUrl);
        answer(known ? plat::Images::named(imgUrl).toImage() : QImage());
        return;
    }

    cacheFileName = cacheFilePath(imgUrl);
    QDir().mkpath(QFileInfo(cacheFileName).absolutePath());
    // Existence alone decides, so a picture replaced on the server under the same address is not
    // fetched again while this file remains.
    if (QFileInfo::exists(cacheFileName)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // cancelConnection() only schedules the deletion, so this queued call can still
                // run afterwards; the flag stops it from reading the file.
                if (!m_cancelled)
                    answer(getImageOnCacheWithPicUrl(_imgUrl));
            },
            Qt::QueuedConnection);
        return;
    }
    startDownload();
}

void ImageUtil::startDownload()
{
    // Offline, the null picture is delivered before GetImage_itemKey_arrIndex() returns.
    if (!setUtil::canConnectNet()) {
        answer(QImage());
        return;
    }
    httpBuf.clear();
    QNetworkRequest request{QUrl(_imgUrl)};
    request.setTransferTimeout(kTransferTimeoutMs);
    con = plat::Network::manager()->get(request);
    connect(con, &QNetworkReply::readyRead, this, [this] {
        httpBuf.append(con->readAll());
        // Checked on each arriving piece, so an oversized transfer stops early. Exactly 16777216
        // bytes still pass here.
        if (httpBuf.size() > kMaxPictureBytes) {
            qWarning().noquote() << "ImageUtil: picture too large, dropped";
            dropConnection();
            httpBuf.clear();
            answer(QImage());
        }
    });
    connect(con, &QNetworkReply::finished, this, &ImageUtil::onDownloadFinished);
}

void ImageUtil::onDownloadFinished()
{
    QNetworkReply* reply = con;
    // The QPointer is null once its reply is gone, and then nothing is left to finish.
    if (!reply)
        return;
    httpBuf.append(reply->readAll());
    // Qt can end a reply whose connection closed early without an error; a
    // cut picture may still decode, and would then be kept for good.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // With 5000 bytes announced and 4200 received, the transfer counts as failed. Without an
    // announced length, only the reply's error decides.
    const bool failed = reply->error() != QNetworkReply::NoError
                        || (announced.isValid() && httpBuf.size() < announced.toLongLong());
    dropConnection();
    if (failed) {
        httpBuf.clear();
        answer(QImage());
        return;
    }
    const QImage image = decodePicture(httpBuf);
    if (image.isNull()) {
        // An error page or the like: nothing stored, nothing to answer.
        httpBuf.clear();
        if (!_delegate)
            deleteLater();
        return;
    }
    // Only bytes that decoded are stored, and a failed write still delivers the picture.
    if (!plat::AtomicFile::write(cacheFileName, httpBuf))
        qWarning().noquote() << "ImageUtil: cannot write the image cache";
    httpBuf.clear();
    answer(image);
}

// The receiver may call cancelConnection() from its callback. Deletion waits for the event loop,
// so the calling members can still return normally; keep this their last step.
void ImageUtil::answer(const QImage& image)
{
    if (CMDDelegate* receiver = _delegate.get())
        receiver->Cache_GetImage_img_itemKey_arrIndex(this, image, _itemKey, _index);
    else
        deleteLater();
}

void ImageUtil::dropConnection()
{
    plat::Network::drop(con, this);
}

void ImageUtil::cancelConnection()
{
    m_cancelled = true;
    dropConnection();
    _delegate.clear();
    deleteLater();
}

QImage ImageUtil::getImageOnCacheWithPicUrl(const QString& imgUrl)
{
    const QString path = cacheFilePath(imgUrl);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QImage image = decodePicture(file.readAll());
    file.close();
    // Removing the file lets the next request download again instead of finding the same
    // unreadable file.
    if (image.isNull())
        QFile::remove(path);
    return image;
}

QImage ImageUtil::captureImage_size(const QImage& image, const QSize& size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    const double w = image.width();
    const double h = image.height();
    const double W = size.width();
    const double H = size.height();
    QRectF crop;
    // The side with the larger ratio is trimmed. For 400x300 into 100x100 the ratios are 3
    // (height) and 4 (width), so the width becomes 300 and the crop starts at x = 50.
    if (h / H > w / W) {
        const double height = H * w / W;
        crop = QRectF(0, (h - height) / 2, w, height);
    } else {
        const double width = W * h / H;
        crop = QRectF((w - width) / 2, 0, width, h);
    }
    return scaleToSize(image.copy(crop.toRect()), size);
}

QImage ImageUtil::scaleToSize(const QImage& image, const QSize& size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, which would show through transparent parts of the
    // picture.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretches to the full target without keeping proportions; captureImage_size() crops first
    // for that reason.
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    return result;
}
