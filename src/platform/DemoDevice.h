#pragma once

#include <QString>
#include <QStringList>

namespace plat {

// Fills a fresh device root the way a phone comes: an address book of demo
// contacts with Chinese names, a short call history, the system preferences
// and the built-in tone files. What already exists is left alone, so it runs
// at every start and only a fresh root gets anything. The tones need FFmpeg
// (some 20 MB of libraries once loaded), so the program makes each one when
// its file is first looked for (prepareTone), not at start.
class DemoDevice
{
public:
    // builtInTones: the phone paths of the built-in tone files (".m4r" become
    // AAC ringtones, ".caf" PCM alert sounds), each a few seconds long.
    // False when something could not be made.
    static bool prepare(const QStringList& builtInTones);
    // The built-in tone at that position of builtInTones, when its file is
    // missing; the same file prepare() makes. False when it could not be made.
    static bool prepareTone(const QStringList& builtInTones, int index);

    // The demo contacts alone, into an empty address book at path.
    static bool fillAddressBook(const QString& path);
    // One tone file at path (".m4r" or ".caf"); tune picks the melody.
    static bool writeTone(const QString& path, quint32 tune, double seconds);
    // The music library's demo songs (MP3 with title, artist and artwork),
    // one shorter than 40 s, into folder.
    static bool prepareMusic(const QString& folder);
    // One song as an MP3 with an ID3v2.3 tag.
    static bool writeSong(const QString& path, const QString& title, const QString& artist, quint32 tune,
                          double seconds);
};

} // namespace plat
