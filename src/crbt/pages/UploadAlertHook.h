#pragma once

#include "crbt/UploadProgressHook.h"
#include "shell/UploadAlertView.h"

#include <QObject>
#include <QPointer>

// The ring-back tone service's upload progress shown in the progress dialog:
// its bar follows the upload and its "取消" cancels it.
class UploadAlertHook : public QObject, public UploadProgressHook, public UploadAlertViewDelegate
{
    Q_OBJECT
public:
    void show(const QString& title, int tag, std::function<void()> cancel) override;
    void setProgress(double value) override;
    void close() override;
    void Callback_onCancelUpload_clickedButtonWithTitle_tag(UploadAlertView* view, const QString& title,
                                                            int tag) override;
    void uploadAlertViewEnded(UploadAlertView* view, int tag) override;

    // The dialog now open, or none.
    UploadAlertView* dialog() const { return _dialog; }

    // Makes this the service's dialog for the life of the program.
    static void install();

private:
    QPointer<UploadAlertView> _dialog;
    std::function<void()> _cancel;
};
