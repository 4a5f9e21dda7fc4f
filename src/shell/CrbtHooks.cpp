/*
 * Supplies do-nothing defaults for the ring-back tone hooks and keeps the one process-wide pointer
 * to them, which starts at a static silent object.
 */
#include "shell/CrbtHooks.h"

namespace {
CrbtHooks silentHooks;
CrbtHooks* currentHooks = &silentHooks;
} // namespace

CrbtHooks::Operation CrbtHooks::operationOf(const QVariantMap&)
{
    return Operation();
}

bool CrbtHooks::onSetDefault_target_action_context(const TrackInfoPtr&, const plat::Action&, const QVariant&)
{
    // True tells the caller that nothing holds the action back.
    return true;
}

void CrbtHooks::doUpload(const TrackInfoPtr&) {}

CrbtHooks* CrbtHooks::instance()
{
    return currentHooks;
}

void CrbtHooks::setInstance(CrbtHooks* hooks)
{
    currentHooks = hooks ? hooks : &silentHooks;
}
