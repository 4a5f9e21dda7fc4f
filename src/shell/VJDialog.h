#pragma once

#include "platform/ui/View.h"

#include <QPointer>

// The base of the program's dialogs: a box that bounces in over one shared
// dark mask; only the top one of the open dialogs shows. A shown dialog keeps
// itself alive and deletes itself once its dismissal has finished:
//
//   auto* alert = new NormAlertView(...);
//   alert->show();                 // no further reference needed
//
// Subclasses build their content in loadContentView() and call
// initWithFrame() at the end of their constructor (a constructor cannot reach
// the subclass's override). Portrait only: the orientation never changes.
class VJDialog : public plat::View
{
    Q_OBJECT
public:
    explicit VJDialog(QWidget* parent = nullptr);
    ~VJDialog() override;

    plat::View* contentView();
    void show();
    void dismissAnimated(bool animated);
    bool visible() const;
    bool isShowing() const { return _showing; }
    bool isPresented() const { return _presented; }

    // The open dialogs, bottom first; the mask (null when none is open).
    static QList<VJDialog*> dialogStack();
    static plat::View* mask();
    // Every open dialog but the kept ones closes at once, unanswered, and
    // then tells its delegate that it was ended (an answer of its own, once);
    // those hidden under others never come back. The top kept one shows.
    static void endAllBut(const QList<VJDialog*>& kept);
    // A dialog nothing from outside may end (a forced update's prompt).
    void setOutlastsInterruptions(bool outlasts) { _outlastsInterruptions = outlasts; }
    static bool anyOutlastsInterruptions();
    // How many times endAllBut has run: a dialog asked for before it changed
    // belongs to what was ended.
    static int endings();

protected:
    void initWithFrame(const QRectF& frame);
    // Must make the content view (setContentView).
    virtual void loadContentView() = 0;
    void setContentView(plat::View* view);
    virtual void willPresentDialog() {}
    virtual void didPresentDialog() {}
    virtual void willDismissDialog() {}
    virtual void didDismissDialog() {}
    // Closed by endAllBut: the dialog tells its delegate.
    virtual void wasEnded() {}

private:
    void bounce();
    void cleanUp();

    QPointer<plat::View> _contentView;
    int _orientation = 1;
    bool _showing = false;
    bool _presented = false;
    bool _outlastsInterruptions = false;
};
