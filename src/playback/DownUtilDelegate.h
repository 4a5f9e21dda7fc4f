#pragma once

#include "core/ReceiverGuard.h"
#include "core/TrackInfo.h"

#include <QString>

// The reports of the track downloader (DownUtil) to its one receiver.
class DownUtilDelegate : public ReceiverGuard
{
public:
    // An accepted reply arrived.
    virtual void downUtilDataDownloadStared() {}
    virtual void downUtilDataDownloadPause() {}
    // The file was written.
    virtual void downUtilDataDownloadFinished() {}
    virtual void downUtilDataDownloadFailed(const QString& message) { Q_UNUSED(message) }
    // After every piece of data: whole kilobytes received and expected.
    virtual void downUtilDataReceiveingData_total(double receivedKB, double totalKB)
    {
        Q_UNUSED(receivedKB) Q_UNUSED(totalKB)
    }
    virtual void currentDownTrack(const TrackInfoPtr& track) { Q_UNUSED(track) }

    using Ref = ReceiverGuard::Ref<DownUtilDelegate>;
};
