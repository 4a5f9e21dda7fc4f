#include "shell/IPush.h"

#include "platform/Delivery.h"
#include "platform/ui/ViewController.h"

namespace {
IPush* current = nullptr;

// What reaches an object of a page (its timer, a notification, a reply) is
// that page's step.
void deliverToPage(QObject* receiver, const std::function<void()>& call)
{
    for (QObject* o = receiver; o; o = o->parent())
        if (auto* page = qobject_cast<plat::ViewController*>(o))
            return IPush::actFor(page, call);
    call();
}
} // namespace

IPush* IPush::_push()
{
    return current;
}

void IPush::set_push(IPush* stack)
{
    current = stack;
    plat::Delivery::setHook(stack ? plat::Delivery::Hook(deliverToPage) : plat::Delivery::Hook());
}

void IPush::actFor(plat::ViewController* page, const std::function<void()>& step)
{
    if (current)
        current->runFor(page, step);
    else
        step();
}

bool IPush::mayMove(const plat::ViewController* page)
{
    return !current || current->leadsFor(page);
}

plat::ViewController* IPush::stepPage()
{
    return current ? current->pageOfStep() : nullptr;
}
