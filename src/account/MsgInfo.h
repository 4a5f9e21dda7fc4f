#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class MsgInfo;
using MsgInfoPtr = std::shared_ptr<MsgInfo>;

// One system message of the server: a ring-list column (types 1 and 2) or a
// web link (type 3), with the user's read mark. The same record is shared by
// the message list and the message page.
class MsgInfo
{
public:
    qint32 mID = 0;         // "objid", the merge key
    QString mTitle;         // "title"
    QString mContent;       // "content"; a column's name in square brackets
    qint64 mDateTime = 0;   // "time", milliseconds since 1970 (UTC)
    QString mTime;          // "MM-dd HH:mm:ss" local, empty when mDateTime <= 1
    QString mUrl;           // "address": a column id (types 1, 2) or a web address (type 3)
    qint32 mType = 0;       // "type"
    bool isNew = false;     // "isNew"
    bool hasRead = false;   // "hasRead"
    qint32 mBtype = 0;      // "btype": 0 in-app browser, 1 the system's

    // Numbers and numeric texts alike; a missing or unusable value leaves the field empty.
    void initByJson(const QVariantMap& dict);
    static MsgInfoPtr fromJson(const QVariantMap& dict);
    // Dictionaries become records in order; other elements and non-lists give none.
    static QList<MsgInfoPtr> getListJson(const QVariant& list);
    // A file whose root array keeps messages: each is made into its record as
    // the file is read, and getListJson takes those as they are.
    static QVariant readStoreFile(const QString& path);
    QVariantMap toJson() const;

    static QString displayTime(qint64 dateTime);
};
