#include "crbt/pages/UploadAlertHook.h"

void UploadAlertHook::show(const QString& title, int tag, std::function<void()> cancel)
{
    // One upload at a time: a dialog left open belongs to nothing any more.
    close();
    _cancel = std::move(cancel);
    _dialog = new UploadAlertView(title, tag, this, static_cast<UploadAlertViewDelegate*>(this));
    _dialog->show();
}

void UploadAlertHook::setProgress(double value)
{
    if (_dialog)
        _dialog->setProValue(std::clamp(value, 0.0, 1.0));
}

void UploadAlertHook::close()
{
    _cancel = nullptr;
    if (_dialog)
        _dialog->dismissAnimated(true);
    _dialog.clear();
}

void UploadAlertHook::Callback_onCancelUpload_clickedButtonWithTitle_tag(UploadAlertView* view, const QString&, int)
{
    if (view != _dialog)
        return;
    // The dialog dismisses itself after this answer.
    _dialog.clear();
    const std::function<void()> cancel = std::exchange(_cancel, nullptr);
    if (cancel)
        cancel();
}

void UploadAlertHook::uploadAlertViewEnded(UploadAlertView* view, int)
{
    // The upload goes on for its work, unseen; its cancel belongs to no dialog now.
    if (view != _dialog)
        return;
    _dialog.clear();
    _cancel = nullptr;
}

void UploadAlertHook::install()
{
    static UploadAlertHook hook;
    UploadProgressHook::setInstance(&hook);
}
