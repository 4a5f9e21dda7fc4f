#pragma once

#include "core/ReceiverGuard.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// Observers keyed by text (the page's unique name), called in the order their
// keys were first registered. A key registered again keeps its place and only
// gets the new observer. Observers are guarded weak references: one that died
// is skipped. An observer may add or remove entries while it is being called:
// removed entries are not called afterwards, added ones wait for the next walk.
class DelegateDictionary
{
public:
    void setObject_forKey(ReceiverGuard* observer, const QString& key);
    // Removes every entry with that key.
    void removeObjectForKey(const QString& key);
    ReceiverGuard* objectForKey(const QString& key) const;
    int count() const { return int(m_entries.size()); }

    // Calls fn with each living observer that implements protocol T.
    template <class T>
    void forEach(const std::function<void(T*)>& fn) const
    {
        const auto entries = m_entries;
        for (const auto& entry : entries) {
            if (entry->removed)
                continue;
            if (T* observer = dynamic_cast<T*>(entry->observer.get()))
                fn(observer);
        }
    }

private:
    struct Entry
    {
        QString key;
        ReceiverGuard::Ref<ReceiverGuard> observer;
        bool removed = false;
    };
    QList<std::shared_ptr<Entry>> m_entries;
};
