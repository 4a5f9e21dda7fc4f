#pragma once

#include "shell/VJDialog.h"

#include <QPointer>

namespace plat {
class Label;
class Button;
class ImageView;
} // namespace plat
class UploadAlertView;

class UploadAlertViewDelegate
{
public:
    virtual ~UploadAlertViewDelegate() = default;
    virtual void Callback_onCancelUpload_clickedButtonWithTitle_tag(UploadAlertView*, const QString&, int) {}
    // Ended unanswered from outside (a link): the owner lets go of what the
    // dialog showed, as its button would, and shows nothing for it.
    virtual void uploadAlertViewEnded(UploadAlertView*, int) {}
};

// A progress dialog: title, a bar and one button ("取消" unless retitled).
class UploadAlertView : public VJDialog
{
    Q_OBJECT
public:
    template <typename T>
    UploadAlertView(const QString& title, int tag, T* delegate)
        : UploadAlertView(title, tag, delegate, static_cast<UploadAlertViewDelegate*>(delegate))
    {
    }
    UploadAlertView(const QString& title, int tag, QObject* guard, UploadAlertViewDelegate* delegate);

    // 0..1; the fill grows over 0.1 s.
    void setProValue(double value);
    double getProValue() const;
    void setTitle(const QString& title);
    void setButtonTitle(const QString& title);
    void onCancelClick();
    int tag() const { return _curTag; }

    plat::View* viewBody = nullptr;
    plat::ImageView* imgMin = nullptr;
    plat::ImageView* imgMax = nullptr;
    plat::Button* btnCancel = nullptr;
    plat::Label* lbltitle = nullptr;

protected:
    void loadContentView() override;
    void wasEnded() override;

private:
    int _curTag = 0;
    QString _title;
    QPointer<QObject> _delegateGuard;
    UploadAlertViewDelegate* _delegate = nullptr;
    qreal fillWidth_ = 0;
};
