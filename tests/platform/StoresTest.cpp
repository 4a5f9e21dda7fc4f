/*
 * Exercises the stores that keep the program's state in files: paths, user defaults, settings and
 * the device profile. Nearly all tests first make a TempHome, and the paths asked for afterwards
 * lie under it. The usual course is to write through a store or straight to its file, reload, and
 * read back, so that what is checked comes through the file. The stores are reached through static
 * calls and some environment variables, so a test that changes an override or a variable has to
 * put it back for the tests after it.
 */
#include "platform/AtomicFile.h"
#include "platform/DeviceProfile.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The ASSERT ends only this helper, not the test that called it. The bytes are sure to be in the
// file once f closes on return, so a store may read it straight afterwards.
void writeRaw(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(Paths, RootsLieUnderHome)
{
    test::TempHome home;
    const QString h = home.path();
    EXPECT_EQ(plat::Paths::sandbox(), h + "/sandbox");
    EXPECT_EQ(plat::Paths::device(), h + "/device");
    EXPECT_EQ(plat::Paths::caches(), h + "/sandbox/Library/Caches");
    EXPECT_EQ(plat::Paths::documents(), h + "/sandbox/Documents");
    EXPECT_EQ(plat::Paths::tmp(), h + "/sandbox/tmp");
    // The bundle's exact place is left open; it only has to lie somewhere in the sandbox.
    EXPECT_TRUE(plat::Paths::isInside(plat::Paths::bundle(), plat::Paths::sandbox()));
    EXPECT_EQ(plat::Paths::settingsFile(), h + "/settings.plist");
    EXPECT_EQ(plat::Paths::profileFile(), h + "/profile.plist");
}

TEST(Paths, SafeNamesFromOutsideText)
{
    struct Case { QString in; QString out; };
    // Slashes, backslashes, the null character and line ends each become one underscore, so
    // "../etc/passwd" turns into ".._etc_passwd", a single file name. Dots stay unless they are
    // the whole name: "." and ".." would name folders, so they give an empty name, as blanks alone
    // do.
    const Case cases[] = {
        {"tone.mp3", "tone.mp3"},
        {"../etc/passwd", ".._etc_passwd"},
        {"a\\b/c", "a_b_c"},
        {QString("x") + QChar(0) + "y\n", "x_y_"},
        {"..", ""},
        {".", ""},
        {"   ", ""},
        {"铃声 1", "铃声 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::Paths::safeName(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(plat::Paths::safeName(QString(300, 'a')).size(), 120);
    EXPECT_EQ(plat::Paths::safeChild("/tmp/x", "../y"), "/tmp/x/.._y");
    // An empty result means there is no usable child, so callers have to check for it before they
    // open the path.
    EXPECT_TRUE(plat::Paths::safeChild("/tmp/x", "..").isEmpty());
    // Comparing only the start of the text would accept this one, because "/tmp/xy/file" begins
    // with "/tmp/x". The match has to end at a folder boundary. In the next line the ".." has to
    // be resolved first: the path is really "/tmp/y".
    EXPECT_FALSE(plat::Paths::isInside("/tmp/xy/file", "/tmp/x"));
    EXPECT_FALSE(plat::Paths::isInside("/tmp/x/../y", "/tmp/x"));
}

TEST(UserDefaults, TellsAbsentFromNoAndPersists)
{
    test::TempHome home;
    EXPECT_FALSE(plat::UserDefaults::value("flag").isValid());
    // The second argument is the answer for an absent key only. Once false is stored, the same
    // call must return false, as checked after the reload.
    EXPECT_TRUE(plat::UserDefaults::boolValue("flag", true));
    plat::UserDefaults::setValue("flag", false);
    plat::UserDefaults::setValue("name", QStringLiteral("铃声"));
    plat::UserDefaults::setValue("count", 42);
    EXPECT_TRUE(plat::UserDefaults::synchronize());

    plat::UserDefaults::reload();
    EXPECT_TRUE(plat::UserDefaults::contains("flag"));
    EXPECT_FALSE(plat::UserDefaults::boolValue("flag", true));
    EXPECT_EQ(plat::UserDefaults::stringValue("name"), QStringLiteral("铃声"));
    EXPECT_EQ(plat::UserDefaults::value("count").toInt(), 42);

    // A binary plist that standard tools read.
    QFile f(plat::UserDefaults::filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("bplist00"));

    // No synchronize() comes between the removal and the reload, so the reload itself must not
    // bring the removed key back from the file.
    plat::UserDefaults::remove("name");
    plat::UserDefaults::reload();
    EXPECT_FALSE(plat::UserDefaults::contains("name"));
}

TEST(UserDefaults, AnEqualNumberOfAnotherTypeStillReplacesTheValue)
{
    test::TempHome home;
    plat::UserDefaults::setValue("v", 1);
    // A setValue that skips writing when the values are equal has to compare the types as well.
    // Otherwise 1 and true would pass for the same and the stored value would stay an int.
    plat::UserDefaults::setValue("v", true); // equal as numbers, but a flag now
    plat::UserDefaults::setValue("w", QStringLiteral("same"));
    plat::UserDefaults::setValue("w", QStringLiteral("same"));
    plat::UserDefaults::reload();
    EXPECT_EQ(plat::UserDefaults::value("v").typeId(), QMetaType::Bool);
    EXPECT_EQ(plat::UserDefaults::stringValue("w"), QStringLiteral("same"));
}

TEST(UserDefaults, CorruptFileStartsEmptyAndIsKeptAside)
{
    test::TempHome home;
    writeRaw(plat::UserDefaults::filePath(), "not a plist at all");
    // This first read is what meets the broken file, so it has to come before the check for the
    // ".bad" copy. The key written afterwards shows that the store still saves once the broken
    // file is out of the way.
    EXPECT_FALSE(plat::UserDefaults::contains("anything"));
    EXPECT_TRUE(QFile::exists(plat::UserDefaults::filePath() + ".bad"));
    plat::UserDefaults::setValue("k", "v");
    plat::UserDefaults::reload();
    EXPECT_EQ(plat::UserDefaults::stringValue("k"), "v");
}

TEST(UserDefaults, SystemKeys)
{
    test::TempHome home;
    EXPECT_EQ(plat::UserDefaults::value("AppleLanguages").toList().value(0).toString(), "zh-Hans");
    // The number comes from the device profile, not from a stored default: the key is absent until
    // the profile has a phone number, and then reads as that text.
    EXPECT_FALSE(plat::UserDefaults::contains("SBFormattedPhoneNumber"));
    plat::DeviceProfile::setValue("phoneNumber", "+86 138 0013 8000");
    EXPECT_EQ(plat::UserDefaults::stringValue("SBFormattedPhoneNumber"), "+86 138 0013 8000");
}

TEST(Settings, CreatedWithDefaultsAndOverridden)
{
    // Without the tests' closed default server: the program's own default.
    const QByteArray testsServer = qgetenv(plat::Settings::defaultServerVariable);
    // Has to happen before the settings are first read in the new home, since the default host and
    // port are taken from this variable. It is put back once both have been checked.
    qunsetenv(plat::Settings::defaultServerVariable);
    test::TempHome home;
    EXPECT_EQ(plat::Settings::value("appid"), "10000001");
    EXPECT_EQ(plat::Settings::value("host"), "127.0.0.1");
    EXPECT_EQ(plat::Settings::value("port"), "8808");
    qputenv(plat::Settings::defaultServerVariable, testsServer);
    EXPECT_EQ(plat::Settings::value("signkey").size(), 8);
    EXPECT_EQ(plat::Settings::value("pwdkey").size(), 9);
    // Counted in UTF-8 bytes, where the two checks above count characters.
    EXPECT_EQ(plat::Settings::value("portalkey").toUtf8().size(), 24);
    EXPECT_EQ(plat::Settings::value("wxappid"), "wx0a1b2c3d4e5f6a7b");
    EXPECT_EQ(plat::Settings::value("gaaccount"), "UA-100000-01");
    EXPECT_TRUE(QFile::exists(plat::Paths::settingsFile()));

    // The file's values win over the defaults; overrides win over both.
    QVariantMap stored = plat::PropertyList::readFile(plat::Paths::settingsFile()).toMap();
    // Starts from the whole stored map, so only the host differs when the file is written back.
    // The reload is needed because the file was changed without going through Settings.
    stored["host"] = "10.0.0.2";
    ASSERT_TRUE(plat::PropertyList::writeFile(plat::Paths::settingsFile(), stored));
    plat::Settings::reload();
    EXPECT_EQ(plat::Settings::value("host"), "10.0.0.2");
    plat::Settings::setOverride("host", "192.168.1.9");
    EXPECT_EQ(plat::Settings::value("host"), "192.168.1.9");
    plat::Settings::setOverride("host", QString());
    EXPECT_EQ(plat::Settings::value("host"), "10.0.0.2");
}

TEST(Settings, TheDefaultServerComesFromTheEnvironmentWhenItNamesOne)
{
    const QByteArray testsServer = qgetenv(plat::Settings::defaultServerVariable);
    struct Case { const char* variable; const char* host; const char* port; };
    const Case cases[] = {
        {"10.0.0.7:9001", "10.0.0.7", "9001"},
        {"[::1]:9002", "::1", "9002"},
        {"10.0.0.7", "127.0.0.1", "8808"},
        {"10.0.0.7:0", "127.0.0.1", "8808"},
        {":9003", "127.0.0.1", "8808"},
    };
    for (const Case& c : cases) {
        qputenv(plat::Settings::defaultServerVariable, c.variable);
        const QVariantMap defaults = plat::Settings::defaults();
        EXPECT_EQ(defaults.value("host").toString(), QString::fromLatin1(c.host)) << c.variable;
        EXPECT_EQ(defaults.value("port").toString(), QString::fromLatin1(c.port)) << c.variable;
    }
    // The loop uses only EXPECT, which doesn't leave the test, so this line is reached even after
    // a failed case.
    qputenv(plat::Settings::defaultServerVariable, testsServer);
    // Every test runs with a default server nobody listens on.
    EXPECT_FALSE(testsServer.isEmpty());
    EXPECT_NE(plat::Settings::defaults().value("port").toString(), "8808");
}

TEST(Settings, AddressesOnTheSettingsServerFollowTheServerOfTheRun)
{
    test::TempHome home;
    struct Case { const char* value; const char* alone; const char* moved; };
    const Case cases[] = {
        {"", "http://127.0.0.1:8808", "http://127.0.0.1:45678"},
        {"/login/x?u=%@", "http://127.0.0.1:8808/login/x?u=%@", "http://127.0.0.1:45678/login/x?u=%@"},
        // Written by an earlier version with the server's own address.
        {"http://127.0.0.1:8808/login/x?u=%@", "http://127.0.0.1:8808/login/x?u=%@", "http://127.0.0.1:45678/login/x?u=%@"},
        {"127.0.0.1:8808", "http://127.0.0.1:8808", "http://127.0.0.1:45678"},
        // Another host or port on purpose.
        {"http://portal.example/login?u=%@", "http://portal.example/login?u=%@", "http://portal.example/login?u=%@"},
        {"127.0.0.1:9000", "http://127.0.0.1:9000", "http://127.0.0.1:9000"},
        {"https://m.example.com:8443/a", "https://m.example.com:8443/a", "https://m.example.com:8443/a"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::PropertyList::writeFile(plat::Paths::settingsFile(),
                                                  QVariantMap{{"host", "127.0.0.1"}, {"port", "8808"}, {"siteurl", c.value}}));
        plat::Settings::reload();
        // Each round but the first follows one that set the port to 45678. Without this line that
        // override could still hold when the "alone" address is checked.
        plat::Settings::clearOverrides();
        EXPECT_EQ(plat::Settings::address("siteurl"), QString::fromLatin1(c.alone)) << c.value;
        // As --server does.
        plat::Settings::setOverride("host", "127.0.0.1");
        plat::Settings::setOverride("port", "45678");
        EXPECT_EQ(plat::Settings::address("siteurl"), QString::fromLatin1(c.moved)) << c.value;
    }
    plat::Settings::clearOverrides();
}

TEST(Settings, ReadFileOverlaysDefaults)
{
    test::TempHome home;
    const QString path = home.path() + "/server.plist";
    ASSERT_TRUE(plat::PropertyList::writeFile(path, QVariantMap{{"port", "9000"}}));
    const QVariantMap values = plat::Settings::readFile(path);
    EXPECT_EQ(values.value("port").toString(), "9000");
    EXPECT_EQ(values.value("appid").toString(), "10000001");
    // A missing file is no error: the result is the plain defaults.
    EXPECT_EQ(plat::Settings::readFile(home.path() + "/missing.plist"), plat::Settings::defaults());
}

TEST(Settings, CorruptFileKeptAside)
{
    test::TempHome home;
    writeRaw(plat::Paths::settingsFile(), "<plist>broken");
    // Reading a value comes first, since it is what makes Settings open the broken file and set it
    // aside.
    EXPECT_EQ(plat::Settings::value("appid"), "10000001");
    EXPECT_TRUE(QFile::exists(plat::Paths::settingsFile() + ".bad"));
}

TEST(DeviceProfile, AProfileWithoutVendorIdGetsOneKeptInTheDataFolder)
{
    test::TempHome home;
    const QString own = home.path() + "/own.plist";
    ASSERT_TRUE(plat::PropertyList::writeFile(own, QVariantMap{{"screenHeight", 568}}));
    plat::DeviceProfile::setFile(own);
    const QString vendor = plat::DeviceProfile::vendorId();
    // 36 is the length of a UUID as text: 32 hex digits and 4 dashes.
    EXPECT_EQ(vendor.size(), 36);
    // The next start finds the same one; the user's file stays as written.
    plat::DeviceProfile::reload();
    plat::DeviceProfile::setFile(own);
    EXPECT_EQ(plat::DeviceProfile::vendorId(), vendor);
    EXPECT_FALSE(plat::PropertyList::readFile(own).toMap().contains("vendorId"));
    // The data folder's own profile, written by hand without one, the same.
    ASSERT_TRUE(plat::PropertyList::writeFile(plat::Paths::profileFile(), QVariantMap{{"network", "wifi"}}));
    // A null path goes back to the data folder's own profile. That file was just written without
    // an id, yet the id first made for own.plist is expected, so the id belongs to the data folder
    // and not to one profile.
    plat::DeviceProfile::setFile(QString());
    EXPECT_EQ(plat::DeviceProfile::vendorId(), vendor);
    // A profile that names one keeps it.
    ASSERT_TRUE(plat::PropertyList::writeFile(own, QVariantMap{{"vendorId", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}}));
    plat::DeviceProfile::setFile(own);
    EXPECT_EQ(plat::DeviceProfile::vendorId(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

TEST(DeviceProfile, DefaultsFileAndOverrides)
{
    test::TempHome home;
    EXPECT_EQ(plat::DeviceProfile::systemVersion(), "7.0");
    EXPECT_EQ(plat::DeviceProfile::screenHeight(), 480);
    EXPECT_TRUE(plat::DeviceProfile::jailbroken());
    const QString vendor = plat::DeviceProfile::vendorId();
    EXPECT_EQ(vendor.size(), 36);
    // Made once and kept with the profile.
    plat::DeviceProfile::reload();
    EXPECT_EQ(plat::DeviceProfile::vendorId(), vendor);

    const QString other = home.path() + "/other.plist";
    ASSERT_TRUE(plat::PropertyList::writeFile(other, QVariantMap{{"screenHeight", 568}, {"network", "none"}}));
    plat::DeviceProfile::setFile(other);
    EXPECT_EQ(plat::DeviceProfile::screenHeight(), 568);
    EXPECT_EQ(plat::DeviceProfile::networkKind(), "none");
    // other.plist doesn't name a country code, so the default shows through.
    EXPECT_EQ(plat::DeviceProfile::mobileCountryCode(), "460");
    plat::DeviceProfile::setValue("screenHeight", 500);
    // 500 is not taken as a height: the answer falls back to 480, neither the 500 just set nor the
    // 568 from the file.
    EXPECT_EQ(plat::DeviceProfile::screenHeight(), 480);
}
