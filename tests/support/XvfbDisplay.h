#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace test {

// An X server of our own (Xvfb), when the machine has one, so
// that programs run as on a real display; offscreen otherwise.
class XvfbDisplay
{
public:
    XvfbDisplay() = default;
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // False when Xvfb is not installed or did not come up.
    bool start();
    bool running() const { return !m_display.isEmpty(); }
    // The environment for a program on this display (the xcb platform), or
    // offscreen when the server is not running.
    QProcessEnvironment environment() const;
    // "X (Xvfb)" or "offscreen".
    QString platformName() const;

private:
    QProcess m_process;
    QString m_display;
};

} // namespace test
