#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class TemplateInfo;
using TemplateInfoPtr = std::shared_ptr<TemplateInfo>;

// One friend slot: a fixed one (tid -1 to -8) or one the user added (tid > 0),
// optionally bound to an address-book contact.
class TemplateInfo
{
public:
    qint32 recordID = 0; // the bound contact; 0 or less when unbound
    qint32 tid = 0;
    QString displayName;
    QString iconPath;    // built-in picture name; absent for added slots
    QImage smallImg;     // never stored

    TemplateInfo& initByJson(const QVariantMap& dict);
    QVariantMap toJson() const;
    // Elements that are not dictionaries are skipped; error, when given,
    // receives the reason.
    static QList<TemplateInfoPtr> getListJson(const QVariant& list, QString* error = nullptr);
};
