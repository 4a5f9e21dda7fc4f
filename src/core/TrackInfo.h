#pragma once

#include "core/TrackFileUrl.h"

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

class TrackInfo;
using TrackInfoPtr = std::shared_ptr<TrackInfo>;

// The one record for anything that can be played or set: a catalogue tone, a
// download, a studio recording, an activity work, a ring-back tone. Records
// are shared: lists and pages hold the same object (TrackInfoPtr).
//
// Texts keep "absent" (a null QString) apart from "empty": the ring form
// writes a text key only when the field is present.
class TrackInfo
{
public:
    // Where a ring-form dictionary comes from. The server's replies never set
    // the local file paths ("targetFilePath", "targetMp3FilePath",
    // "trkSysFilePath"); only the program's own stores do.
    enum class Source { Server, Store };

    // Download status.
    enum DownloadStatus { DownRemoved = 0, DownPaused = 1, DownLoading = 3, DownFinished = 4, DownQueued = 5, DownFailed = 6 };

    qint32 activityType = 0;
    qint64 trkID = 0;
    QString trkName;
    QString artName;
    QString note;
    QImage IMG;
    qint32 downloadStatus = 0;
    bool isMenu = false;
    QString mp3playtime;
    QString m4rplaytime;
    QString ringm4rsize;
    QString ringmp3size;
    QString ringdownnum;
    QString ringtestnum;
    qint32 trkHot = 0;
    QString trkReleaseTime;
    qint64 addtime = 0;
    qint64 saveTime = 0;
    QString ringsource;
    float trkSize = 0;
    QString trkPicAddress;
    QString trkRecordID;
    QString trkSpid;
    qint32 state = 0;
    float downloadProgress = 0;
    qint32 ringType = 0;
    qint64 cid = 0;
    qint32 isnew = 0;
    qint32 ispay = 0;
    qint32 type = 0;
    qint32 sptype = 0;
    qint64 partid = 0;
    qint32 purview = 0;
    QString synopsis;
    qint32 goodsID = 0;
    qint32 puid = 0;
    QString targetMp3FilePath;
    QString targetFilePath;
    QString trkSysFilePath;
    qint32 ispublic = 0;
    QString wavplaytime;
    QString caller;
    qint32 isdiy = 0;
    qint32 diystate = 0;
    QString url;
    qint32 crbtprice = 0;
    QString sourceid;
    qint32 sourcetype = 0;
    bool isPersonalCRBT = false;
    float uploadProgress = 0;
    qint32 uploadState = 0;
    qint32 hot = 0;
    QString recording;
    QList<TrackFileUrlPtr> arrayTrackFileUrl;
    qint32 activityState = 0;
    bool isActivity = false;
    QString trkSaveTime;
    // A studio work's identifier before its first registration when it has
    // no background.
    static constexpr qint64 kNoBackgroundID = -1999;
    // What a work's first registration at the carrier named, and the user
    // whose carrier holds its registration now: a registration made again
    // names the same. Kept in the drafts' store only, not in the ring form.
    struct Registration
    {
        qint64 backring = 0;
        qint64 filesize = 0;
        QString recording;
        int uid = 0; // 0: not known (a store written before it was kept)
    };
    std::optional<Registration> registration;

    // The ring form: the server's tone lists and every local file.
    TrackInfo& initRingJson(const QVariantMap& dict, Source source = Source::Server);
    // One record per dictionary, in order. An element that is not a
    // dictionary (or a list that is not a list) is skipped; error, when given,
    // then receives the reason, so a store can say so and keep the rest.
    static QList<TrackInfoPtr> getListRingJson(const QVariant& list, Source source = Source::Server,
                                               QString* error = nullptr);
    // A store's file whose root dictionary keeps tones in ring form under
    // "list": each is made into its record as the file is read, and
    // getListRingJson takes those as they are.
    static QVariant readRingStoreFile(const QString& path);
    QVariantMap toRingJson() const;

    // The work form: the works of an activity.
    TrackInfo& initWorkJson(const QVariantMap& dict);
    static QList<TrackInfoPtr> getListWorkJson(const QVariant& list, QString* error = nullptr);
    QVariantMap toWorkJson() const;

    QString description() const;

    // The callers of a ring-back tone as a dictionary number -> number, built
    // from caller on first use and kept until the record is read again from
    // the ring form. Empty when caller is absent or empty.
    QVariantMap callerDictionary();
    bool isDefaultColorRing();
    bool isContactColorRing();
    bool canCRBTListen() const;
    int orderValueByDIYState();
    // -1 when this record lists before other, 1 after, 0 the same.
    int compareByDIYState(TrackInfo& other);
    void increaseDownNum();
    void increaseRingTestNum();

    QVariant trk_ID() const { return QVariant::fromValue<qint64>(trkID); }
    QVariant trkCID() const { return QVariant::fromValue<qint64>(cid); }
    QVariant trk_Type() const { return type; }
    QVariant trkIsPay() const { return ispay; }
    QVariant trkIsNew() const { return isnew; }
    QVariant trkSptype() const { return sptype; }
    QVariant trkPurview() const { return purview; }

private:
    std::optional<QVariantMap> m_callerDictionary;
};

Q_DECLARE_METATYPE(TrackInfoPtr)
