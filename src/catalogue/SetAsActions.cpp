/*
 * Gives each set-as action a default that only shows an alert, and keeps the pointer through which
 * instance() finds a registered replacement.
 */
#include "SetAsActions.h"

#include "PageBase.h"

namespace {

// Returned by reference, so setInstance() can assign the stored pointer itself.
SetAsActions*& current()
{
    static SetAsActions* actions = nullptr;
    return actions;
}

void notAvailable()
{
    PageBase::showNormAlert_message_btnTitle(QStringLiteral("提示"), SetAsActions::kNotAvailable, QString());
}

} // namespace

void SetAsActions::onSelDefault(PageBaseAlert*)
{
    notAvailable();
}

void SetAsActions::onSelContact(PageBaseAlert*)
{
    notAvailable();
}

void SetAsActions::onSelDIY(PageBaseAlert*)
{
    notAvailable();
}

void SetAsActions::onSelSendEmail(PageBaseAlert*)
{
    notAvailable();
}

SetAsActions* SetAsActions::instance()
{
    static SetAsActions fallback;
    return current() ? current() : &fallback;
}

void SetAsActions::setInstance(SetAsActions* actions)
{
    current() = actions;
}
