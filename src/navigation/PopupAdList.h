#pragma once

#include <QList>
#include <QPixmap>
#include <QString>

// The least of the advertisement service that the marketing splash needs:
// the pop-up advertisements stored by the last advertisement reply
// ("marketing_cache.json"), valid now, under the daily cap and with their
// pictures on disk; and the count of today's displays.
class PopupAdList
{
public:
    struct Content
    {
        int adcontype = 0;
        QString adcontent;
        QString adbtype;
        QPixmap img;
    };
    struct Ad
    {
        int adid = 0;
        int adlinktype = 0;
        QString adlink;
        int adltype = 0;
        QList<Content> adContentList; // only the items whose picture is on disk
    };

    // The advertisement cache folder and file.
    static QString folder();
    static QString cacheFile();
    // Where the picture of an advertisement's item lies.
    static QString picturePath(int adid, const QString& address);

    static QList<Ad> listAdMarketing();
    static void notifiAfterDisplayMarketing();
    static int getCurDisplayCount();
};
