#pragma once

#include "core/ReceiverGuard.h"

namespace plat {
class ViewController;
}
class QzMenuController;

// Told before the side-menu container shows a menu page.
class QzMenuControllerDelegate : public ReceiverGuard
{
public:
    virtual void menuController_willShowViewController(QzMenuController* container, plat::ViewController* page)
    {
        Q_UNUSED(container) Q_UNUSED(page)
    }
    using Ref = ReceiverGuard::Ref<QzMenuControllerDelegate>;
};
