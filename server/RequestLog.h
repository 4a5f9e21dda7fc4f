#pragma once

#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <mutex>

// requests.log in the data folder: one line per request, flushed at once.
// Line: time <TAB> method <TAB> command or path <TAB> arguments <TAB> result.
// Secret values (hash, passwords, codes, tokens, upload signatures) are
// written as "*", so the log shows that they were sent but never what.
// A line is bounded whatever the request carried: a long command or path,
// key, value or result, and the arguments past the first kMaxArguments, are
// cut, and a "…" (never part of the percent-encoded arguments) marks the cut.
class RequestLog
{
public:
    using Arguments = QList<QPair<QString, QString>>;

    static constexpr int kMaxArguments = 40;
    static constexpr int kMaxKey = 100;
    static constexpr int kMaxValue = 200;
    static constexpr int kMaxText = 300; // the command or path, and the result

    explicit RequestLog(const QString& path);

    void write(const QString& method, const QString& target, const Arguments& arguments, const QString& result);

    static bool isSecret(const QString& key);
    // Control characters (and the backslash) as \uXXXX escapes ("\\" for a
    // backslash), so every request stays one line of five fields.
    static QString escaped(const QString& field);

private:
    std::mutex m_mutex;
    QFile m_file;
};
