#pragma once

#include <QByteArray>
#include <QString>

namespace plat {

// The phone's protected credential store: named secrets kept in a folder
// only the user can enter (0700), one file each (0600), written atomically,
// under Library/Credentials of the sandbox. Secrets are never logged.
class CredentialStore
{
public:
    CredentialStore() = delete;

    static bool setValue(const QString& name, const QByteArray& secret);
    // Empty when there is none.
    static QByteArray value(const QString& name);
    static bool remove(const QString& name);
    static QString folder();
};

} // namespace plat
