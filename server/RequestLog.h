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
class RequestLog
{
public:
    using Arguments = QList<QPair<QString, QString>>;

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
