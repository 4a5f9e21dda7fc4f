#include "shell/Interruption.h"

#include "platform/ui/Button.h"
#include "platform/ui/PhotoAlbumView.h"
#include "platform/ui/Window.h"
#include "shell/IPush.h"
#include "shell/PageBase.h"
#include "shell/PushBaseController.h"
#include "shell/VJDialog.h"
#include "shell/ZETActionSheet.h"

bool Interruption::endWhatIsOpen(const QList<VJDialog*>& kept)
{
    if (VJDialog::anyOutlastsInterruptions())
        return false;
    VJDialog::endAllBut(kept);
    ZETActionSheet::endAll();
    if (plat::Window* window = plat::Window::main())
        for (plat::PhotoAlbumView* album : window->findChildren<plat::PhotoAlbumView*>())
            album->btnCancel->sendTap();
    if (auto* stack = dynamic_cast<PushBaseController*>(IPush::_push()))
        stack->dismissAllPresented();
    PageBase::forceHiddeLoad();
    PageBase::forceUnlock();
    return true;
}
