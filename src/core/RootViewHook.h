#pragma once

#include <QString>

// What the core services ask of the navigation hub (RootViewController),
// which sits above them. The hub registers the real one when it is made; until
// then every call does nothing.
class RootViewHook
{
public:
    virtual ~RootViewHook() = default;

    // RootViewController::doSetMsgCount: the message badge (hidden below 1).
    virtual void doSetMsgCount(int count);
    // RootViewController::openInnerBrowser: an address already signed and escaped.
    virtual void openInnerBrowser(const QString& address);

    // Never null.
    static RootViewHook* instance();
    // Not owned; nullptr restores the silent default.
    static void setInstance(RootViewHook* hook);
};
