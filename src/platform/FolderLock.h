#pragma once

#include <QString>

namespace plat {

// Whether other programs have a data folder open: each program holds a shared
// lock on the folder's lock file while it runs, and the system lets go of it
// when the process ends, however it ends.
class FolderLock
{
public:
    // Takes the folder's lock for the rest of the process; true when no other
    // live process held it, so what killed programs left there may be cleared.
    static bool acquire(const QString& folder);
};

} // namespace plat
