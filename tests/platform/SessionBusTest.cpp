#include "platform/SessionBus.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sets a variable for one test and puts the old value back.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const QByteArray* value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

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
            QFile bus(runtime.filePath(QStringLiteral("bus")));
            ASSERT_TRUE(bus.open(QIODevice::WriteOnly));
        }
        const QByteArray runtimePath = QFile::encodeName(runtime.path());
        const QByteArray address = c.address ? QByteArray(c.address) : QByteArray();
        ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", &runtimePath);
        ScopedVariable addressVariable("DBUS_SESSION_BUS_ADDRESS", c.address ? &address : nullptr);
        plat::SessionBus::useOnlyARunningBus();
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), c.expected) << c.name;
    }
}

} // namespace
