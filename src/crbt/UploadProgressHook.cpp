/*
 * Routes callers to one replaceable hook, with a do-nothing object standing in for null.
 */
#include "crbt/UploadProgressHook.h"

namespace {
UploadProgressHook silentHook;
UploadProgressHook* currentHook = &silentHook;
} // namespace

// The cancel callback is dropped here, so it never runs without a dialog.
void UploadProgressHook::show(const QString&, int, std::function<void()>) {}

void UploadProgressHook::setProgress(double) {}

void UploadProgressHook::close() {}

UploadProgressHook* UploadProgressHook::instance()
{
    return currentHook;
}

void UploadProgressHook::setInstance(UploadProgressHook* hook)
{
    currentHook = hook ? hook : &silentHook;
}
