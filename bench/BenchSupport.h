#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace test {
class RingServerProcess;
}

namespace bench {

// A fresh data home for the client, pointed at a ringserver of its own.
class BenchEnvironment
{
public:
    BenchEnvironment();
    ~BenchEnvironment();
    bool ok() const { return m_ok; }
    test::RingServerProcess& server() { return *m_server; }

private:
    QTemporaryDir m_home;
    std::unique_ptr<test::RingServerProcess> m_server;
    bool m_ok = false;
};

// Transfer time curl reports for fetching the address (bytes first..last when
// last >= 0), into the file `output` when given, else into nothing.
double curlSeconds(const QString& url, qint64 last = -1, const QString& output = QString());
// One curl run fetching the lookup reply and then bytes 0..last of the
// address, one after the other, as the program does; the sum of both, and
// the lookup's part in *lookupSeconds when given.
double curlLookupThenBytesSeconds(const QString& lookupUrl, const QString& url, qint64 last,
                                  double* lookupSeconds = nullptr);
// Seconds to put a written file's data on the disk, as the project does before it renames.
double syncSeconds(const QString& path);

} // namespace bench
