#pragma once

#include <QImage>
#include <QList>
#include <QString>

namespace plat {

// The phone's music library: the audio files of one folder under the
// simulated device, read with FFmpeg, in file-name order.
class MusicLibrary
{
public:
    struct Item
    {
        QString path;      // the item's asset address, a local file
        QString title;     // the file's title tag, else its base name
        QString artist;
        double seconds = 0;
        QImage artwork;    // the attached picture, null when none
    };

    // /User/Media/iTunes_Control/Music under the device root.
    static QString folder();
    // Every item; the demo device's songs are made on the first look into an
    // absent folder, so a start does not pay for them.
    static QList<Item> items();
    // One file; an item without path when it is not audio.
    static Item read(const QString& path);
};

} // namespace plat
