#pragma once

#include <QByteArray>
#include <QString>

struct ServerOptions;

// The update package check_in offers: the zip named by --update-package is
// published under uploads/ with its detached Ed25519 signature beside it
// (same name plus ".sig", the 64 raw bytes), signed with the key in the file
// named by --update-key (base64 of the 32-byte private seed).
class UpdatePackage
{
public:
    // The package's path on the server ("/uploads/<name>"), publishing it on
    // first use; empty when there is none or it cannot be signed.
    static QString address(const ServerOptions& options, const QString& dataDir);
    // The 64-byte signature, or empty when the seed is not 32 bytes.
    static QByteArray sign(const QByteArray& seed, const QByteArray& message);
};
