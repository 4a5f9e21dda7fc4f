#include "shell/IPush.h"

namespace {
IPush* current = nullptr;
}

IPush* IPush::_push()
{
    return current;
}

void IPush::set_push(IPush* stack)
{
    current = stack;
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
