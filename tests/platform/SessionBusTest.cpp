/*
 * Checks what useOnlyARunningBus leaves in DBUS_SESSION_BUS_ADDRESS, for an address that is given,
 * empty or unset, with and without a file named bus in the runtime folder.
 */
#include "platform/SessionBus.h"
#include "tests/support/ScopedVariable.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using test::ScopedVariable;

TEST(SessionBus, OnlyABusThatIsThereIsUsed)
{
    struct Case
    {
        const char* name;
        const char* address; // nullptr: not set
        bool busInRuntimeFolder;
        QByteArray expected;
    };
    const Case cases[] = {
        {"no address, no bus", nullptr, false, "disabled:"},
        {"empty address, no bus", "", false, "disabled:"},
        {"no address, a bus in the runtime folder", nullptr, true, ""},
        {"an address given", "unix:path=/run/user/1000/bus", false, "unix:path=/run/user/1000/bus"},
        {"autolaunch asked for", "autolaunch:", false, "autolaunch:"},
    };
    for (const Case& c : cases) {
        QTemporaryDir runtime;
        if (c.busInRuntimeFolder) {
            // An empty plain file is enough to count as a bus here; no socket has to listen.
            QFile bus(runtime.filePath(QStringLiteral("bus")));
            ASSERT_TRUE(bus.open(QIODevice::WriteOnly));
        }
        const QByteArray runtimePath = QFile::encodeName(runtime.path());
        const QByteArray address = c.address ? QByteArray(c.address) : QByteArray();
        ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", &runtimePath);
        // Tests the pointer, not the array: "" must set an empty variable, while nullptr leaves it
        // unset.
        ScopedVariable addressVariable("DBUS_SESSION_BUS_ADDRESS", c.address ? &address : nullptr);
        plat::SessionBus::useOnlyARunningBus();
        // qgetenv gives an empty array for an unset variable too, so "" accepts both.
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), c.expected) << c.name;
    }
}

} // namespace
