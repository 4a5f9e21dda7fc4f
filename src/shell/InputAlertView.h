#pragma once

#include "shell/VJDialog.h"

#include <QPointer>

namespace plat {
class Label;
class Button;
class ImageView;
class TextField;
} // namespace plat
class InputAlertView;

class InputAlertViewDelegate
{
public:
    virtual ~InputAlertViewDelegate() = default;
    virtual void inputAlertView_clickedButtonWithTitle(InputAlertView*, const QString&) {}
    // Ended unanswered from outside (a link): what the answer would do is not done.
    virtual void inputAlertViewEnded(InputAlertView*) {}
};

// A message, one focused text field and two buttons; rises 80 points while
// shown so the keyboard leaves it free.
class InputAlertView : public VJDialog
{
    Q_OBJECT
public:
    template <typename T>
    InputAlertView(const QString& message, T* delegate, const QString& cancelTitle, const QString& determineTitle)
        : InputAlertView(message, delegate, static_cast<InputAlertViewDelegate*>(delegate), cancelTitle,
                         determineTitle)
    {
    }
    InputAlertView(const QString& message, QObject* guard, InputAlertViewDelegate* delegate,
                   const QString& cancelTitle, const QString& determineTitle);

    plat::TextField* txtField() const { return txtInput; }
    void onBtnCancelClick();
    void onBtnDetermineClick();

    plat::Label* lblMsg = nullptr;
    plat::Button* btnCancel = nullptr;
    plat::Button* btnDetermine = nullptr;
    plat::TextField* txtInput = nullptr;
    plat::ImageView* imageViewMiddle = nullptr;
    plat::ImageView* imageViewBottom = nullptr;

    static constexpr qreal rise = 80;

protected:
    void loadContentView() override;
    void willPresentDialog() override;
    void willDismissDialog() override;
    void wasEnded() override;

private:
    void answer(plat::Button* button);

    QPointer<QObject> _delegateGuard;
    InputAlertViewDelegate* _delegate = nullptr;
    QString _message;
    QString _btnCancelTitle;
    QString _btnDetermineTitle;
};
