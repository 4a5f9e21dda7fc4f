/*
 * Flattens a tone and its callers into the plain fields of one setting request; track must not be
 * null.
 */
#include "crbt/SetCrbtInfo.h"

#include "contacts/ContactData.h"
#include "playback/TrackUrlManager.h"

SetCrbtInfoPtr SetCrbtInfo::fromTrack_contacts(const TrackInfoPtr& track, const QList<ABContactPtr>& contacts,
                                               bool hasContacts)
{
    auto info = std::make_shared<SetCrbtInfo>();
    if (hasContacts) {
        const QVariantMap callers = ContactData::getAllPhoneNumberWithContacts(contacts);
        info->caller = callers.value(QStringLiteral("caller")).toString();
        info->callername = callers.value(QStringLiteral("callername")).toString();
        info->callerNumbers = ContactData::getAllContactLastPhoneNumberWithContacts(contacts);
    } else {
        info->caller = QStringLiteral("");
        info->callername = QStringLiteral("");
    }
    info->sourcetype = track->sourcetype;
    // The activity test comes first: a personal tone with activityType 1 gets idtype 3 and sends
    // its cid. Otherwise a personal tone gets 2 and any other 1, both sending trkID.
    info->idtype = track->activityType == 1 ? 3 : track->isPersonalCRBT ? 2 : 1;
    // 64-bit identifiers go out as their full decimal text.
    info->ringid = QString::number(info->idtype == 3 ? track->cid : track->trkID);
    info->mode = 1;
    info->trkRecordID = track->trkRecordID;
    info->issyn = 1;
    // The flag decides, not the list: an empty list with hasContacts true is still no default
    // setting.
    info->isDefault = !hasContacts;
    info->trkName = track->trkName;
    info->trkDescription = track->synopsis;
    info->trkPicAddress = track->trkPicAddress;
    // Without a preview entry trkUrl stays empty.
    if (const TrackFileUrlPtr preview =
            TrackUrlManager::getTrackFileUrlWith_onArray(TrackUrlManager::KindPreview, track->arrayTrackFileUrl))
        info->trkUrl = preview->url;
    info->sourceid = track->sourceid;
    return info;
}
