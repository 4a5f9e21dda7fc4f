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
