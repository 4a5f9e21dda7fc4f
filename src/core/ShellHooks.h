#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The shared loading toast, the page lock and the alerts belong to the shell,
// which sits above the core services. Core services reach them through this
// interface; the shell registers the real one at start. Until then (and in
// tests that register nothing) every call does nothing.
class ShellHooks
{
public:
    virtual ~ShellHooks() = default;

    // The shared loading toast: spinner flag, text or none, auto-hide flag.
    virtual void showLoading_noticeDetail_autoHidde(bool spinner, const QString& text, bool autoHide);
    virtual void hiddeLoad_anyway();
    // Removes the page lock overlay wherever it is.
    virtual void unlockView();
    // A standard alert (NormAlertView): title, message, button titles and tag.
    // answer, when set, is called with the tapped button's title and the tag;
    // ended, when set, with the tag once the alert was ended unanswered from
    // outside (a link): no button's answer.
    virtual void showNormAlert(const QString& title, const QString& message, const QStringList& buttons, int tag,
                               std::function<void(const QString& button, int tag)> answer,
                               std::function<void(int tag)> ended = {});
    // A system alert; with no buttons it cannot be dismissed.
    virtual void showSystemAlert(const QString& title, const QString& message, const QStringList& buttons);

    // Never null.
    static ShellHooks* instance();
    // Not owned; nullptr restores the silent default.
    static void setInstance(ShellHooks* hooks);
};
