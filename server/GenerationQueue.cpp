/*
 * Runs each file's generation once on a thread pool and lets all callers for that path wait on one
 * shared future. m_mutex guards m_pending, which holds a path from queueing until its job has
 * finished.
 */
#include "server/GenerationQueue.h"

#include <QFileInfo>

GenerationQueue::GenerationQueue(int workers)
{
    m_workers.setMaxThreadCount(workers);
}

GenerationQueue::~GenerationQueue()
{
    // Jobs use m_mutex and m_pending, which are destroyed before the pool, so they must end here
    // first.
    m_workers.waitForDone();
}

QString GenerationQueue::obtain(const QString& path, const Make& make, QString* error)
{
    std::shared_future<QString> result;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_pending.constFind(path);
        if (it != m_pending.constEnd()) {
            result = it.value();
        } else {
            // Checked only when no job is pending, since a file still being made may already exist
            // half-written.
            if (QFileInfo::exists(path))
                return path;
            // std::function needs a copyable callable and a promise can only be moved, hence the
            // shared pointer.
            auto job = std::make_shared<std::promise<QString>>();
            result = job->get_future().share();
            m_pending.insert(path, result);
            m_workers.start([this, job, path, make] {
                QString why;
                if (!make(path, &why) && why.isEmpty())
                    why = QStringLiteral("generation failed");
                {
                    // Forgotten before the answer, so a failure can be retried.
                    std::lock_guard lock(m_mutex);
                    m_pending.remove(path);
                }
                job->set_value(why);
            });
        }
    }
    // Waits with the mutex released; the job needs it to remove its entry before it answers.
    const QString why = result.get();
    if (!why.isEmpty()) {
        *error = why;
        return {};
    }
    return path;
}
