/*
 * Carries a dialog from show() to its deletion, with the stack, the mask and the window under them
 * shared by all dialogs. show() puts up the mask if there is none, hides the dialog below and
 * bounces the new one in. dismissAnimated() leads, at once or after a fade, to cleanUp(), which
 * brings back the dialog underneath or, with none left, takes the mask down. endAllBut() dismisses
 * without a fade and tells the ended dialogs last.
 */
#include "shell/VJDialog.h"

#include "platform/MainThread.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "shell/IPush.h"

#include <algorithm>

using plat::Animation;

namespace {

// The pointers are weak: a dialog or mask destroyed elsewhere reads as null here, so each use has
// to test for it.
struct Shared
{
    QPointer<plat::ImageView> mask;
    QPointer<plat::Window> host;
    QList<QPointer<VJDialog>> stack;
    int endings = 0;
};

Shared& shared()
{
    static Shared s;
    return s;
}

} // namespace

VJDialog::VJDialog(QWidget* parent) : View(parent) {}

VJDialog::~VJDialog()
{
    shared().stack.removeAll(this);
}

void VJDialog::initWithFrame(const QRectF& frame)
{
    setFrame(frame);
    addSubview(contentView());
}

plat::View* VJDialog::contentView()
{
    // Built on first use; if the view is destroyed later, the next call builds it again.
    if (!_contentView)
        loadContentView();
    return _contentView.data();
}

void VJDialog::setContentView(plat::View* view)
{
    _contentView = view;
}

bool VJDialog::visible() const
{
    // A dialog covered by another is hidden, so this is false for it while isShowing() stays true.
    return parentWidget() && !isHidden();
}

QList<VJDialog*> VJDialog::dialogStack()
{
    QList<VJDialog*> list;
    for (const auto& d : std::as_const(shared().stack))
        if (d)
            list.append(d);
    return list;
}

plat::View* VJDialog::mask()
{
    return shared().mask.data();
}

bool VJDialog::anyOutlastsInterruptions()
{
    const QList<VJDialog*> open = dialogStack();
    return std::any_of(open.cbegin(), open.cend(), [](VJDialog* d) { return d->_showing && d->_outlastsInterruptions; });
}

int VJDialog::endings()
{
    return shared().endings;
}

void VJDialog::endAllBut(const QList<VJDialog*>& kept)
{
    Shared& s = shared();
    ++s.endings;
    QList<QPointer<VJDialog>> ended;
    // dialogStack() returns a copy, so the loop can take entries off the shared stack as it goes.
    for (VJDialog* dialog : dialogStack()) {
        if (kept.contains(dialog))
            continue;
        // Off the stack first: no ended dialog comes back as the one above goes.
        s.stack.removeAll(dialog);
        if (dialog->_showing) {
            dialog->dismissAnimated(false);
            ended.append(dialog);
        } else {
            // Already on its way out (answered): it finishes off the stack.
            dialog->hide();
        }
    }
    s.stack.removeAll(nullptr);
    if (s.stack.isEmpty()) {
        if (s.host)
            s.host->makeKeyAndVisible();
        delete s.mask.data();
        s.host.clear();
    } else if (VJDialog* top = s.stack.last(); top->isHidden()) {
        // With A, B and C open and only A kept, B and C leave the stack without uncovering
        // anything; A, hidden until now, is shown here.
        top->View::show();
        top->bounce();
    }
    // Told once all are closed, so that nothing an owner does meets a half-closed stack.
    for (const QPointer<VJDialog>& dialog : ended)
        if (dialog)
            dialog->wasEnded();
}

void VJDialog::show()
{
    if (_showing)
        return;
    // A page's step under another page raises nothing over it: the dialog
    // ends unanswered, as a link ends one.
    if (!_outlastsInterruptions && !IPush::mayMove(nullptr)) {
        // Posted, so that the dialog still exists when show() returns to its caller.
        plat::MainThread::post(this, [this] {
            wasEnded();
            deleteLater();
        });
        return;
    }
    Shared& s = shared();
    plat::Window* window = s.host ? s.host.data() : plat::Window::main();
    if (!window) {
        qWarning("VJDialog: no window to show a dialog in");
        return;
    }
    _showing = true;
    const QSizeF size = contentView()->frame().size();
    setFrame(QRectF(QPointF(0, 0), size));
    setCenter(QPointF(plat::Window::screenWidth / 2, plat::Window::screenHeight() / 2));
    willPresentDialog();
    if (s.stack.isEmpty() || !s.mask) {
        s.host = window;
        auto* mask = new plat::ImageView;
        mask->setImageNamed(QStringLiteral("masque_black.png"));
        mask->setFrame(QRectF(0, 0, plat::Window::screenWidth, plat::Window::screenHeight()));
        mask->setUserInteractionEnabled(true); // the pages below get no touches
        s.host->addView(mask, plat::Window::Level::DialogMask);
        s.mask = mask;
        mask->setAlpha(0);
        Animation::alpha(mask, 1.0, Animation::defaultDuration, Animation::Curve::EaseOut);
    }
    s.host->addView(this, plat::Window::Level::DialogMask);
    setAlpha(1.0);
    View::show();
    // Has to precede the append, while last() is still the dialog being covered.
    if (!s.stack.isEmpty() && s.stack.last())
        s.stack.last()->hide();
    s.stack.append(this);
    bounce();
}

// Three chained steps, 0.2 + 0.15 + 0.15 = 0.5 s in all; one that is cut short ends the chain.
void VJDialog::bounce()
{
    QPointer<VJDialog> self(this);
    setScale(0.001);
    Animation::scale(this, 1.1, 0.2, Animation::Curve::EaseInOut, [self](bool done) {
        if (!self || !done)
            return;
        Animation::scale(self, 0.9, 0.15, Animation::Curve::EaseInOut, [self](bool done) {
            if (!self || !done)
                return;
            Animation::scale(self, 1.0, 0.15, Animation::Curve::EaseInOut, [self](bool done) {
                if (!self || !done || self->_presented)
                    return;
                // A dialog uncovered later bounces again, but this flag keeps didPresentDialog()
                // to a single call.
                self->_presented = true;
                self->didPresentDialog();
            });
        });
    });
}

void VJDialog::dismissAnimated(bool animated)
{
    if (!_showing)
        return;
    // Cleared first, so that a second dismissal during the fade does nothing.
    _showing = false;
    willDismissDialog();
    if (!animated) {
        cleanUp();
        return;
    }
    QPointer<VJDialog> self(this);
    // The completion ignores its flag: even a fade cut short has to clean up, or the dialog would
    // stay on the stack.
    Animation::alpha(this, 0.0, 0.3, Animation::Curve::EaseInOut, [self](bool) {
        if (self)
            self->cleanUp();
    });
}

void VJDialog::cleanUp()
{
    Shared& s = shared();
    // Read before the removal below: only when the top dialog goes does another have to reappear.
    const bool wasTop = !s.stack.isEmpty() && s.stack.last() == this;
    Animation::stop(this, "scale");
    hide();
    View::removeFromSuperview(this);
    s.stack.removeAll(this);
    s.stack.removeAll(nullptr);
    if (wasTop && !s.stack.isEmpty()) {
        VJDialog* top = s.stack.last();
        top->View::show();
        top->bounce();
    }
    if (s.stack.isEmpty()) {
        if (s.host)
            s.host->makeKeyAndVisible();
        delete s.mask.data();
        s.host.clear();
    }
    // The stack is already up to date for an override that shows another dialog, and deleteLater()
    // leaves the object valid for callers still running.
    didDismissDialog();
    deleteLater();
}
