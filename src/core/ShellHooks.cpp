/*
 * Gives core code a replaceable set of shell calls, with the base class itself as the silent
 * default. The registered object is held by plain pointer and must stay alive until it is
 * replaced.
 */
#include "core/ShellHooks.h"

namespace {
ShellHooks silentHooks;
ShellHooks* currentHooks = &silentHooks;
} // namespace

void ShellHooks::showLoading_noticeDetail_autoHidde(bool, const QString&, bool) {}
void ShellHooks::hiddeLoad_anyway() {}
void ShellHooks::unlockView() {}
// The default drops both callbacks uncalled, so no caller may depend on an answer.
void ShellHooks::showNormAlert(const QString&, const QString&, const QStringList&, int,
                               std::function<void(const QString&, int)>, std::function<void(int)>)
{
}
void ShellHooks::showSystemAlert(const QString&, const QString&, const QStringList&) {}

ShellHooks* ShellHooks::instance()
{
    return currentHooks;
}

void ShellHooks::setInstance(ShellHooks* hooks)
{
    currentHooks = hooks ? hooks : &silentHooks;
}
