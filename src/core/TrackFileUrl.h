#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class TrackFileUrl;
using TrackFileUrlPtr = std::shared_ptr<TrackFileUrl>;

// One file address of a track as the server hands it out.
class TrackFileUrl
{
public:
    QString url;
    qint32 endtime = 0;      // seconds of validity after reading; 0 never expires
    qint32 ruletime = 0;     // absolute expiry, seconds since 1970
    qint32 type = 0;         // 1 preview, 2 download, 3 statistics fetch
    qint32 downloadBety = 0; // KB a statistics fetch reads (-1 first chunk, 0 all)

    // The wall clock in seconds since 1970, with its fraction.
    static double now();

    // "ruletime" is never read back: every read opens a fresh validity window
    // of endtime seconds from nowSecs.
    TrackFileUrl& initJson(const QVariantMap& dict, double nowSecs = now());
    // Elements that are not dictionaries are skipped.
    static QList<TrackFileUrlPtr> getListByJson(const QVariant& list, double nowSecs = now());
    QVariantMap toJson() const;
    bool isUrlExpire(double nowSecs = now()) const;
};
