#pragma once

#include <QString>

namespace plat {

// Where the program keeps its files. Everything lives below home(): the app's
// sandbox and the phone's own file system (device root). Nothing writes
// outside these roots.
class Paths
{
public:
    // Moves every root; an empty text restores the default.
    static void setHome(const QString& dir);
    // Default: QStandardPaths GenericDataLocation + "/ringclient".
    static QString home();

    static QString sandbox();   // home()/sandbox
    static QString device();    // home()/device
    static QString documents(); // sandbox/Documents
    static QString library();   // sandbox/Library
    static QString caches();    // sandbox/Library/Caches
    static QString tmp();       // sandbox/tmp
    static QString bundle();    // sandbox/ringclient.app
    static QString settingsFile(); // home()/settings.plist
    static QString profileFile();  // home()/profile.plist

    // A file or folder name made from outside text: separators, NUL and control
    // characters become "_", "." and ".." are refused (empty result), and the
    // length is bounded. Empty when nothing usable is left.
    static QString safeName(const QString& name, int maxLength = 120);
    // Joins folder and a name made safe with safeName(); empty when the name is
    // unusable or the result would not lie inside the folder.
    static QString safeChild(const QString& folder, const QString& name);
    // Whether path (after cleaning) lies inside folder (or is the folder).
    static bool isInside(const QString& path, const QString& folder);

    // The phone's own files, below device(). deviceFile() maps an absolute
    // path of the phone ("/Library/Ringtones") into the device root.
    static QString deviceFile(const QString& phonePath);
    static QString ringtoneFolder();          // /User/Media/iTunes_Control/Ringtones
    static QString ringtoneIndexFile();       // /User/Media/iTunes_Control/iTunes/Ringtones.plist
    static QString systemPreferencesFile();   // /User/Library/Preferences/com.apple.springboard.plist
    static QString addressBookDatabase();     // /var/mobile/Library/AddressBook/AddressBook.sqlitedb
    static QString callHistoryDatabase();     // /var/wireless/Library/CallHistory/call_history.db
    static QString photoAlbumFolder();        // /User/Media/DCIM/100APPLE
};

} // namespace plat
