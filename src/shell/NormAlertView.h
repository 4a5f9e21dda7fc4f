#pragma once

#include "shell/VJDialog.h"

#include <QPointer>

namespace plat {
class Label;
class Button;
class ImageView;
} // namespace plat
class NormAlertView;

class NormAlertViewDelegate
{
public:
    virtual ~NormAlertViewDelegate() = default;
    virtual void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag)
    {
        Q_UNUSED(alert);
        Q_UNUSED(title);
        Q_UNUSED(tag);
    }
    // The alert was ended unanswered from outside (a link): the owner lets go
    // of what it held for the answer and does nothing a button would do.
    virtual void normAlertViewEnded(NormAlertView* alert, int tag)
    {
        Q_UNUSED(alert);
        Q_UNUSED(tag);
    }
};

// The standard alert: optional title, message, one or two buttons, and for
// the tags 3, 100303 and 100504 with two buttons a check box choosing whether
// callers are told by SMS. Any title, message or button title may be empty
// (none). The delegate (a QObject) is held guarded.
class NormAlertView : public VJDialog
{
    Q_OBJECT
public:
    template <typename T>
    NormAlertView(const QString& title, const QString& message, int tag, T* delegate, const QString& cancelTitle,
                  const QString& determineTitle)
        : NormAlertView(title, message, tag, delegate, static_cast<NormAlertViewDelegate*>(delegate), cancelTitle,
                        determineTitle)
    {
    }
    NormAlertView(const QString& title, const QString& message, int tag, QObject* guard,
                  NormAlertViewDelegate* delegate, const QString& cancelTitle, const QString& determineTitle);
    ~NormAlertView() override;

    int tag() const { return _curTag; }
    void* context() const { return _context; }
    void setContext(void* context) { _context = context; }
    bool checked() const { return isChecked; }

    void onBtnCancelClick();
    void onBtnDetermineClick();
    void onBtnOnlyClick();
    void onBtnCheckedClick();

    // The interface's parts (tests read their frames).
    plat::Label* lblTitle = nullptr;
    plat::Label* lblMsg = nullptr;
    plat::Label* lblSubMsg = nullptr;
    plat::Button* btnCancel = nullptr;
    plat::Button* btnDetermine = nullptr;
    plat::Button* btnOnly = nullptr;
    plat::Button* btnChecked = nullptr;
    plat::ImageView* imageViewTop = nullptr;
    plat::ImageView* imageViewMiddle = nullptr;
    plat::ImageView* imageViewBottom = nullptr;

    static bool showsCheckBoxForTag(int tag);

protected:
    void loadContentView() override;
    void wasEnded() override;

private:
    void answer(plat::Button* button);

    QPointer<QObject> _delegateGuard;
    NormAlertViewDelegate* _delegate = nullptr;
    QString _title;
    QString _message;
    QString _btnCancelTitle;
    QString _btnDetermineTitle;
    int _curTag = 0;
    void* _context = nullptr;
    bool isChecked = true;
};
