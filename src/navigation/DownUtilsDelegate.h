#pragma once

#include "core/ReceiverGuard.h"

#include <QString>

// The reports of the package downloader (DownUtils) to its one receiver.
class DownUtilsDelegate : public ReceiverGuard
{
public:
    virtual void downUtilsDataDownloadStared() {}
    virtual void downUtilsDataDownloadCancel() {}
    virtual void downUtilsDataDownloadPause() {}
    // The file's name without folder and extension.
    virtual void downUtilsDataDownloadFinished(const QString& fileName) { Q_UNUSED(fileName) }
    virtual void downUtilsDataDownloadFailed(const QString& reason) { Q_UNUSED(reason) }
    // Whole kilobytes received and expected.
    virtual void downUtilsDataReceiveingData_total(double receivedKB, double totalKB)
    {
        Q_UNUSED(receivedKB) Q_UNUSED(totalKB)
    }

    using Ref = ReceiverGuard::Ref<DownUtilsDelegate>;
};
