#pragma once

#include <QString>
#include <functional>

// The upload's progress dialog (UploadAlertView) belongs to the pages. They
// register the real one at start; until then an upload runs without one.
class UploadProgressHook
{
public:
    virtual ~UploadProgressHook() = default;

    // Shows the dialog; cancel runs when the user taps its button.
    virtual void show(const QString& title, int tag, std::function<void()> cancel);
    // 0..1
    virtual void setProgress(double value);
    virtual void close();

    // Never null.
    static UploadProgressHook* instance();
    // Not owned; nullptr restores the silent default.
    static void setInstance(UploadProgressHook* hook);
};
