/*
 * Keeps observers in the order their keys were first registered; setting a key again changes the
 * shared entry in place, so a walk already under way sees the new observer.
 */
#include "playback/DelegateDictionary.h"

void DelegateDictionary::setObject_forKey(ReceiverGuard* observer, const QString& key)
{
    for (const auto& entry : m_entries) {
        if (entry->key == key) {
            entry->observer = ReceiverGuard::Ref<ReceiverGuard>(observer);
            return;
        }
    }
    m_entries.append(std::make_shared<Entry>(Entry{key, ReceiverGuard::Ref<ReceiverGuard>(observer), false}));
}

void DelegateDictionary::removeObjectForKey(const QString& key)
{
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries.at(i)->key == key) {
            // A walk in forEach has its own copy of the list but shares the entries, so this flag
            // reaches it.
            m_entries.at(i)->removed = true;
            m_entries.removeAt(i);
        }
    }
}

ReceiverGuard* DelegateDictionary::objectForKey(const QString& key) const
{
    for (const auto& entry : m_entries)
        if (entry->key == key)
            return entry->observer.get();
    return nullptr;
}
