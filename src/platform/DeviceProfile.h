#pragma once

#include <QString>
#include <QVariantMap>

namespace plat {

// The facts of the phone the program runs on: a plist at
// Paths::profileFile() (created with the defaults when missing), or the file
// given with setFile() (--profile), read over the defaults. Keys:
// "systemVersion" ("7.0"), "model" ("iPhone"), "hardwareModel" ("iPhone5,2"),
// "screenHeight" (480 or 568), "mcc" ("460"), "mnc" ("00"), "phoneNumber",
// "imsi", "macAddress", "vendorId" (when the file names none, made once
// and kept in home()/vendor.plist), "jailbroken" (YES),
// "pushBehaviour" ("deliver", "fail" or "silent"), "pushToken", "camera",
// "messagingApp", "network" ("auto", "wifi", "cellular" or "none"),
// "audioRoute" ("Speaker").
class DeviceProfile
{
public:
    // Reads this file instead of Paths::profileFile(); empty restores it.
    static void setFile(const QString& path);
    // Overrides one value for this run (tests); an invalid value removes it.
    static void setValue(const QString& key, const QVariant& value);
    // Forgets the cached file and the overrides.
    static void reload();

    static QVariantMap values();
    static QVariantMap defaults();

    static QString systemVersion();
    static QString model();
    static QString hardwareModel();
    static int screenHeight();
    static QString mobileCountryCode();
    static QString mobileNetworkCode();
    static QString phoneNumber();
    static QString imsi();
    static QString macAddress();
    static QString vendorId();
    static bool jailbroken();
    static QString pushBehaviour();
    static QString pushToken();
    static bool hasCamera();
    static bool messagingAppInstalled();
    static QString networkKind();
    static QString audioRoute();
};

} // namespace plat
