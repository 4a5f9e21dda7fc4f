/*
 * Closes what is open over the pages in one sweep: registered screens, dialogs, action sheets,
 * photo albums, presented pages, and finally the loading display and lock. Screens join through
 * endsWithInterruptions, and a dialog that outlasts interruptions stops the whole sweep before
 * anything is closed.
 */
#include "shell/Interruption.h"

#include "platform/ui/Button.h"
#include "platform/ui/PhotoAlbumView.h"
#include "platform/ui/Window.h"
#include "shell/IPush.h"
#include "shell/PageBase.h"
#include "shell/PushBaseController.h"
#include "shell/VJDialog.h"
#include "shell/ZETActionSheet.h"

#include <QPointer>
#include <utility>

namespace {

struct Screen
{
    QPointer<QObject> screen;
    std::function<void()> close;
};

QList<Screen>& screens()
{
    static QList<Screen> open;
    return open;
}

} // namespace

void Interruption::endsWithInterruptions(QObject* screen, std::function<void()> close)
{
    // Entries of destroyed screens are dropped at each registration, which keeps the list from
    // growing.
    screens().removeIf([](const Screen& s) { return !s.screen; });
    screens().append({screen, std::move(close)});
}

bool Interruption::endWhatIsOpen(const QList<VJDialog*>& kept)
{
    if (VJDialog::anyOutlastsInterruptions())
        return false;
    // The list is emptied before any close runs, so a close that registers a screen can't disturb
    // this loop. Each screen is checked in its turn, as an earlier close may have destroyed it.
    for (const Screen& s : std::exchange(screens(), {}))
        if (s.screen)
            s.close();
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
