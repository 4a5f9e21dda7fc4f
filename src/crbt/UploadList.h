#pragma once

#include "core/TrackInfo.h"

#include <QList>
#include <QString>

// The persisted upload queue "ul.plist": tones waiting to be uploaded, kept
// from one run to the next. Main thread only.
class UploadList
{
public:
    static inline const QString kFileName = QStringLiteral("ul.plist");

    static UploadList* instance();

    const QList<TrackInfoPtr>& list() const { return m_list; }
    void setList(const QList<TrackInfoPtr>& list) { m_list = list; }

    // Replaces the queue with the file's tones, each waiting (state 2,
    // progress 0). A file that cannot be read is kept aside as ".bad".
    void loadTrackByDisk();
    // Writes {"list": [ring form]} atomically; false when it could not.
    bool saveTrackToDisk();

    static QString filePath();

private:
    UploadList() = default;
    QList<TrackInfoPtr> m_list;
};
