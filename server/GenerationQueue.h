#pragma once

#include <QHash>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <future>
#include <mutex>

// Makes generated files (audio, pictures) on a few threads of its own, each
// file once: the first request for a missing file queues it, every request
// for it waits for that one result. The request threads do no generation, so
// at most `workers` cores go to it however many clients ask.
class GenerationQueue
{
public:
    // Writes the file at path; false with *error when it could not.
    using Make = std::function<bool(const QString& path, QString* error)>;

    explicit GenerationQueue(int workers);
    ~GenerationQueue();

    // path once it exists; empty with *error when making it failed (a later
    // call tries again).
    QString obtain(const QString& path, const Make& make, QString* error);

private:
    QThreadPool m_workers;
    std::mutex m_mutex;
    QHash<QString, std::shared_future<QString>> m_pending; // path -> error text, empty on success
};
