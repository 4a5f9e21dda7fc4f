#include "platform/FolderLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plat {

bool FolderLock::acquire(const QString& folder)
{
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/.lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool alone = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Shared from now on, so later programs see this one; the descriptor stays
    // open until the process ends.
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
    return alone;
}

} // namespace plat
