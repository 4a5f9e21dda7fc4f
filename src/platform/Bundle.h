#pragma once

#include <QString>
#include <QVariant>

namespace plat {

// The application bundle's information ("CFBundleVersion",
// "CFBundleDisplayName", "CFBundleIdentifier"): built-in values, overlaid by
// an "Info.plist" in Paths::bundle() when one is there.
class Bundle
{
public:
    static QVariant infoValue(const QString& key);
    static QString path();
};

} // namespace plat
