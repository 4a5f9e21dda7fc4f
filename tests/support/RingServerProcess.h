#pragma once

#include "tests/support/GeneratedFiles.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace test {

// Runs the built ringserver on a free port with a fresh data folder and its
// own settings file (client id and signing key that tests share with it).
class RingServerProcess
{
public:
    // program: another ringserver binary to run (a benchmark's reference);
    // empty, the one built here.
    explicit RingServerProcess(const QString& program = QString());
    ~RingServerProcess();

    // Before start: the server is lent the audio and pictures that servers
    // of the same program made before, and leaves those it makes for the
    // next ones (see GeneratedFiles).
    void shareGeneratedFiles() { m_generated.emplace(m_program); }

    // Starts the server; extra command-line options are appended. False when
    // it did not report its port in time (see errorOutput()).
    bool start(const QStringList& extraArgs = {});
    // Stops and starts again on the same data folder and settings.
    bool restart(const QStringList& extraArgs = {});
    void stop();
    // The running server's process id (0 when none runs).
    qint64 processId() const;
    // Waits for the server to end by itself (after a signal); its exit code,
    // or -1 when it did not end normally in time.
    int waitForExit(int timeoutMs = 60000);
    // The exit code of the last server that ended by itself (a refused
    // start, an end after a signal); -1 when it was stopped or crashed.
    int exitCode() const { return m_exitCode; }

    int port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    QString baseUrl() const;
    QString commandUrl() const; // the command path
    QString dataDir() const;
    QString settingsFile() const;
    QString appId() const { return QStringLiteral("10000001"); }
    QString signKey() const { return QStringLiteral("T7q$kP2x"); }
    QStringList requestLog() const; // lines of requests.log
    // Points the client's settings (host, port, client id, signing key) here.
    void pointClientHere() const;
    QString errorOutput() const { return m_stderr; }

    // With --test-control: holds the command X (or the paths starting with
    // X, when it starts with "/") before its reply until released; held()
    // tells how many requests wait under that hold now. These block without
    // running the event loop, so nothing else moves while they are asked.
    bool hold(const QString& what) const;
    bool release(const QString& what) const;
    int held(const QString& what) const;

private:
    // A plain GET on the server; the body, or a null array when it failed.
    QByteArray get(const QString& pathAndQuery) const;

    QString m_program;
    std::optional<GeneratedFiles> m_generated;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = -1;
    int m_exitCode = -1;
    QString m_stderr;
};

} // namespace test
