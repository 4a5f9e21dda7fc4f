#include "shell/IPush.h"

#include "platform/Delivery.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

namespace {
IPush* current = nullptr;

plat::ViewController* pageOf(QObject* receiver)
{
    for (QObject* o = receiver; o; o = o->parent())
        if (auto* page = qobject_cast<plat::ViewController*>(o))
            return page;
    return nullptr;
}

// What reaches an object of a page (its timer, a notification, a reply) is
// that page's step.
void deliverToPage(QObject* receiver, const std::function<void()>& call)
{
    if (plat::ViewController* page = pageOf(receiver))
        return IPush::actFor(page, call);
    call();
}

// A service's later answer: for an object of a page, that page's step; for
// anything else, the step of the page that asks now. A step of a page that
// has left the stack leads nothing, nor does its answer; an answer whose
// page is gone by then is nobody's step.
// An answer asked for a work that has ended by the time it comes is as one
// for a page that left.
plat::Delivery::Answer answerAsked(QObject* receiver)
{
    QObject* to = pageOf(receiver) ? receiver : IPush::stepPage();
    if (!to && !IPush::mayMove(nullptr))
        return [](const plat::Delivery::Call& call) { IPush::actFor(nullptr, call); };
    return [to = QPointer<QObject>(to), work = IPush::stepWork()](const plat::Delivery::Call& call) {
        if (work.ended())
            return IPush::actFor(nullptr, call);
        plat::Delivery::deliver(to, call);
    };
}
} // namespace

IPush* IPush::_push()
{
    return current;
}

void IPush::set_push(IPush* stack)
{
    current = stack;
    if (stack)
        plat::Delivery::setHook(deliverToPage, answerAsked);
    else
        plat::Delivery::setHook({});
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

void IPush::beginWork(plat::ViewController* holder)
{
    if (current && holder)
        current->beginWorkOf(holder);
}

void IPush::endWork(plat::ViewController* holder)
{
    if (current && holder)
        current->endWorkOf(holder);
}

IPush::Work IPush::stepWork()
{
    return current ? current->workOfStep() : Work{};
}
