#pragma once

#include "core/TrackInfo.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <memory>

class ABContact;
using ABContactPtr = std::shared_ptr<ABContact>;

// One request to set a ring-back tone: the tone and the callers it is for.
class SetCrbtInfo
{
public:
    // Filled from the tone being set and the contacts of the setting (none:
    // for all callers). The callers' texts come from the contacts.
    static std::shared_ptr<SetCrbtInfo> fromTrack_contacts(const TrackInfoPtr& track,
                                                          const QList<ABContactPtr>& contacts, bool hasContacts);

    QString caller;
    QString callername;
    int sourcetype = 0;
    int idtype = 0;
    QString ringid;
    int mode = 0;
    QString trkRecordID;
    int issyn = 0;
    bool isDefault = false;
    QStringList callerNumbers;
    QString trkName;
    QString trkDescription;
    QString trkPicAddress;
    QString trkUrl;
    QString sourceid;
};

using SetCrbtInfoPtr = std::shared_ptr<SetCrbtInfo>;
Q_DECLARE_METATYPE(SetCrbtInfoPtr)
