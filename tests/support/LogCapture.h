/*
 * Collects log messages by standing in as Qt's message handler while an object lives, and passes
 * them on to the handler it replaced. The lines are static: they outlast the object and add up
 * over later captures.
 */
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace test {

// Every message the program logs while a test runs.
class LogCapture
{
public:
    LogCapture() { previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(previous); }
    static QStringList lines()
    {
        QMutexLocker lock(&mutex());
        return store();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        {
            // Released before the previous handler runs, so that handler is not called under the
            // lock.
            QMutexLocker lock(&mutex());
            store().append(text);
        }
        if (previous)
            previous(type, context, text);
    }
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList& store()
    {
        static QStringList s;
        return s;
    }
    static inline QtMessageHandler previous = nullptr;
};

} // namespace test
