#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

// One content item of an advertisement: a picture (adcontype 1) or a link
// (adcontype 3, adbtype "0" in-app browser, "1" system browser).
class AdContentInfo
{
public:
    qint32 adcontype = 0;
    QString adcontent;
    QString adweppage;
    QString adbtype;
    // Its picture file on disk, decoded at the first call (copies share it);
    // null when it has none.
    QImage img() const;
    void setImgFile(const QString& path);

    void initByJson(const QVariantMap& json);
    QVariantMap toJson() const;

    // One item per object of the array; other elements are skipped.
    static QList<AdContentInfo> getListByJson(const QVariant& array);
    static QVariantList getListToJson(const QList<AdContentInfo>& list);

private:
    struct Picture
    {
        QString path;
        QImage image;
        bool read = false;
    };
    std::shared_ptr<Picture> m_picture;
};
