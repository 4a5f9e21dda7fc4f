/*
 * Builds a shared action from a weakly held receiver and its call.
 */
#include "core/ZetAction.h"

std::shared_ptr<ZetAction> ZetAction::actionWithDelegate_sel(QObject* delegate, Sel sel)
{
    auto action = std::make_shared<ZetAction>();
    action->m_delegate = delegate;
    action->m_sel = std::move(sel);
    return action;
}
