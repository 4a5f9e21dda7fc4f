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
// "weibourl" (the microblog service), "sharehost" (the greeting uploads),
// "siteurl" (the program's page named in the recommendation SMS).
//
// The server's host and port default to 127.0.0.1:8808, or to HOST:PORT of
// the environment's RC_DEFAULT_SERVER (the tests point it at a closed port).
class Settings
{
public:
    // The environment variable naming the default server.
    static constexpr const char* defaultServerVariable = "RC_DEFAULT_SERVER";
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

    // The server this run talks to: "http://host:port".
    static QString serverOrigin();
    // An address setting ("portalurl", "siteurl", "sharehost", "weibourl")
    // as an absolute address. Empty, a path ("/...") or an address on the
    // server the settings file names lies on the server this run talks to,
    // so --server moves it too; an address on another host is kept as
    // written. A value without a scheme is a host or host:port.
    static QString address(const QString& key);
    // "HOST:PORT" into its parts; false unless the port is 1 to 65535 and
    // the host is not empty.
    static bool splitServer(const QString& text, QString* host, int* port);
};

} // namespace plat
