#pragma once

#include <QTemporaryDir>

namespace test {

// Points every root of the program at a fresh temporary folder for the life
// of the object, and forgets every cached store (user defaults, settings,
// device profile, Global's and setUtil's process state, the contacts, the
// carrier processor, the registered hub, the sign-in's requests and every
// transfer still out) on the way in and out. The folder goes once the
// program's writes on the thread pool have landed.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    // Forgets every cached store, keeping the files (a fresh process).
    static void resetCaches();

private:
    QTemporaryDir m_dir;
};

} // namespace test
