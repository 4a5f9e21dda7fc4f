#pragma once

#include <QString>
#include <QVariantMap>

namespace plat {

// The values the program reads at start: server address, client id, signing
// and cipher keys, outside services' ids. Kept in Paths::settingsFile(),
// created with the defaults when missing. Values are never logged.
//
// Keys: "host", "port", "appid", "signkey", "pwdkey" (stored-password cipher
// passphrase), "portalkey", "portaliv", "portalurl", "wxappid", "gaaccount",
// "reachhost", "updatekey" (Ed25519 public key, base64 of its 32 bytes),
// "webhosts" (comma-separated hosts, or host:port, whose pages may use the
// web bridge; empty means the server's host and port), "weibokey" and
// "weibosecret" (the microblog service's application key and secret),
// "weibourl" (the microblog service; empty means the server's address).
class Settings
{
public:
    // Reads Paths::settingsFile() on first use (creating it when missing);
    // empty for an unknown key. Run-time overrides win over the file.
    static QString value(const QString& key);
    // Defaults overlaid with the file's texts; the defaults when the file is
    // missing or unreadable.
    static QVariantMap readFile(const QString& path);
    static QVariantMap defaults();
    // Forgets the cached file (for example after Paths::setHome); overrides stay.
    static void reload();
    // Overrides a value for this run only (never written); an empty text removes it.
    static void setOverride(const QString& key, const QString& value);
    static void clearOverrides();
};

} // namespace plat
