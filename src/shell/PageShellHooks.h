/*
 * Puts the shell's toast, lock overlay and alerts behind the core's hook interface; toast and lock
 * calls go straight to PageBase, while alerts are posted to the main thread first.
 */
#pragma once

#include "core/ShellHooks.h"

// The core services' toast, lock and alerts, shown by the shell.
class PageShellHooks : public ShellHooks
{
public:
    void showLoading_noticeDetail_autoHidde(bool spinner, const QString& text, bool autoHide) override;
    void hiddeLoad_anyway() override;
    void unlockView() override;
    // The ended callable also runs when the alert never showed because what was open had been
    // ended before the posted call ran.
    void showNormAlert(const QString& title, const QString& message, const QStringList& buttons, int tag,
                       std::function<void(const QString& button, int tag)> answer,
                       std::function<void(int tag)> ended = {}) override;
    void showSystemAlert(const QString& title, const QString& message, const QStringList& buttons) override;
};
