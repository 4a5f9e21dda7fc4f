#pragma once

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class ActivityInfo;
using ActivityInfoPtr = std::shared_ptr<ActivityInfo>;

// One activity of the activity zone, shared by reference between its list,
// its pages and the studio. The rules (contype, content) and the banner
// picture are filled later, by the rules page and the list's rows.
class ActivityInfo
{
public:
    qint64 actid = 0;
    QString name;
    QString logopath;   // null: none
    qint32 status = 0;  // 1 running, 2 ended
    qint32 type = 0;    // 2 link, 3 special action, others the detail page
    QString url;        // null: none
    qint32 contype = 0; // 1 HTML text, 2-4 an address, 5 a special action
    QString content;
    qint32 bType = 0;   // type 2: 0 the in-app browser, 1 the system
    QImage img;

    ActivityInfo& initByJson(const QVariantMap& dict);
    static QList<ActivityInfoPtr> getListByJson(const QVariant& list);
    QVariantMap toJson() const;
    static QVariantList getListToJson(const QList<ActivityInfoPtr>& list);

    // "%lld" of actid, as requests carry it.
    QString actidText() const { return QString::number(actid); }
    // The one special action that does something: "3|1", the carrier portal.
    static bool isPortalAction(const QString& text);
};

Q_DECLARE_METATYPE(ActivityInfoPtr)
