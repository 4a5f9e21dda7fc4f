#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include "core/ReceiverGuard.h"

class CMDHelper;
class ImageUtil;
class LyricUtil;

// The reply protocol of server commands, of the image loader and of the lyrics
// loader. Every operation is optional: the defaults do nothing.
//
// Senders never hold a raw CMDDelegate*: they keep a CMDDelegate::Ref, which
// turns to null as soon as the receiver is destroyed, so a receiver that died
// is never called.
class CMDDelegate : public ReceiverGuard
{
public:
    // The one answer of a request. data is the parsed reply (normally a
    // QVariantMap holding "code"), or an invalid QVariant when the request
    // failed, found the network unusable without a cached reply, or waited
    // for a login that did not succeed. The receiver may delete the request
    // here (deleteLater or delete both are safe) or cancel it.
    virtual void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
    {
        Q_UNUSED(request) Q_UNUSED(data) Q_UNUSED(cmd)
    }

    // The lyrics of a track: time key ("%6.2f" seconds) -> line, the keys
    // sorted, and the lyric text (always ""). An empty map and list when none.
    virtual void Cache_GetLyric_lyricAry_timeAry_lyricTxt(LyricUtil* loader, const QVariantMap& lyrics,
                                                          const QStringList& times, const QString& text)
    {
        Q_UNUSED(loader) Q_UNUSED(lyrics) Q_UNUSED(times) Q_UNUSED(text)
    }

    // Progress of a multipart upload: bytes sent so far of the whole body.
    virtual void CMDCallback_upload_sendBytes_totalBytes(const QString& cmd, qint64 bytesSent, qint64 bytesTotal)
    {
        Q_UNUSED(cmd) Q_UNUSED(bytesSent) Q_UNUSED(bytesTotal)
    }

    // A picture of the image loader; img is null when none came.
    virtual void Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64 itemKey,
                                                     int arrIndex)
    {
        Q_UNUSED(loader) Q_UNUSED(img) Q_UNUSED(itemKey) Q_UNUSED(arrIndex)
    }

    // A guarded, non-owning reference to a receiver.
    using Ref = ReceiverGuard::Ref<CMDDelegate>;
};
