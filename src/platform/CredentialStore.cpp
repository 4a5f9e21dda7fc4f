#include "platform/CredentialStore.h"

#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>

namespace plat {

namespace {

QString fileOf(const QString& name)
{
    return Paths::safeChild(CredentialStore::folder(), name);
}

} // namespace

QString CredentialStore::folder()
{
    return Paths::library() + QStringLiteral("/Credentials");
}

bool CredentialStore::setValue(const QString& name, const QByteArray& secret)
{
    const QString path = fileOf(name);
    if (path.isEmpty() || !QDir().mkpath(folder()))
        return false;
    // Nobody else may even list the folder: the file inside is never readable
    // to others, also while it is being replaced.
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!AtomicFile::write(path, secret))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QByteArray CredentialStore::value(const QString& name)
{
    QFile file(fileOf(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool CredentialStore::remove(const QString& name)
{
    const QString path = fileOf(name);
    return path.isEmpty() || !QFile::exists(path) || QFile::remove(path);
}

} // namespace plat
