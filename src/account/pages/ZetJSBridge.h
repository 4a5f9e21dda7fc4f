#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace plat {
class WebView;
}
class ZetJSBridge;

class ZetJSBridgeDelegate
{
public:
    virtual ~ZetJSBridgeDelegate() = default;
    virtual void jsBridge_didReceivedNotificationName_userInfo_fromWebView(ZetJSBridge* bridge, const QString& name,
                                                                          const QVariantMap& userInfo,
                                                                          plat::WebView* webView)
    {
        Q_UNUSED(bridge) Q_UNUSED(name) Q_UNUSED(userInfo) Q_UNUSED(webView)
    }
};

// The script bridge between a web view's page and the program. The page
// posts with jsBridge.postNotification(name, userInfo): the message is queued
// in the page and the page navigates to
// "jsbridge://PostNotificationWithId-<id>", a navigation that is never
// loaded; the bridge then fetches the message with
// jsBridge.popNotificationObject(<id>) and hands its name and userInfo to the
// delegate. After each finished load the page gets the bridge's script
// unless it has a jsBridge already.
//
// Only pages whose origin is one of the trusted ones ("webhosts" in the
// settings, host or host:port; by default the server's) are answered or
// given the script; an error page, a frame inside the page and any other
// origin get nothing.
class ZetJSBridge : public QObject
{
    Q_OBJECT
public:
    ZetJSBridge(plat::WebView* webView, ZetJSBridgeDelegate* delegate, QObject* parent = nullptr);

    // Whether a page at that address may use the bridge.
    static bool isTrustedUrl(const QUrl& url);
    // Whether the page shown now may: trusted and not an error page.
    bool pageIsTrusted() const;
    // The page-side script.
    static QString bridgeScript();
    // A text as a single-quoted script string.
    static QString scriptString(const QString& text);

    // Runs a script in the page when the page may use the bridge.
    void runInTrustedPage(const QString& script);

    // The longest message taken, in UTF-16 units; a longer one is refused
    // and logged. The page's messages are a few hundred.
    static constexpr int kMaxMessageLength = 256 * 1024;

private:
    bool filterNavigation(const QUrl& url, bool isMainFrame);
    void fetchNotification(const QString& id);
    void onLoadFinished();

    QPointer<plat::WebView> m_webView;
    ZetJSBridgeDelegate* m_delegate;
    bool m_pageFailed = false;
};
