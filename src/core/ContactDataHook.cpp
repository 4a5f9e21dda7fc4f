/*
 * Answers contact queries with empty values until another hook is set: no contacts, a null
 * contact, record id 0, an empty name, a null image. One static pointer, starting at the built-in
 * object, selects who answers.
 */
#include "core/ContactDataHook.h"

namespace {
ContactDataHook emptyHook;
ContactDataHook* currentHook = &emptyHook;
} // namespace

QList<ABContactPtr> ContactDataHook::contactsArray(bool)
{
    return {};
}

ABContactPtr ContactDataHook::contactWithRecID(int)
{
    return nullptr;
}

int ContactDataHook::recordID(const ABContactPtr&)
{
    return 0;
}

QString ContactDataHook::displayName(const ABContactPtr&)
{
    return {};
}

QImage ContactDataHook::image(const ABContactPtr&)
{
    return {};
}

ContactDataHook* ContactDataHook::instance()
{
    return currentHook;
}

void ContactDataHook::setInstance(ContactDataHook* hook)
{
    currentHook = hook ? hook : &emptyHook;
}
