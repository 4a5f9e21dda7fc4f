#include "account/pages/ZetJSBridge.h"

#include "core/Global.h"
#include "platform/Delivery.h"
#include "platform/Settings.h"
#include "platform/ui/WebView.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString kScheme = QStringLiteral("jsbridge");
const QString kPostPrefix = QStringLiteral("postnotificationwithid-");
const QString kReady = QStringLiteral("notificationready");

// One message travels at a time: the next is signalled once the program
// has fetched the one before, so no navigation replaces another.
const char kBridgeScript[] = R"JS((function () {
    if (typeof window.jsBridge == 'object') return;
    var queue = {}, order = [], nextId = 1, waiting = false;
    function signal() {
        if (waiting || order.length == 0) return;
        waiting = true;
        window.location.href = 'jsbridge://PostNotificationWithId-' + order[0];
    }
    window.jsBridge = {
        postNotification: function (name, userInfo) {
            var id = nextId++;
            queue[id] = JSON.stringify({name: name, userInfo: userInfo === undefined ? null : userInfo});
            order.push(id);
            signal();
        },
        popNotificationObject: function (id) {
            var text = queue[id];
            delete queue[id];
            order = order.filter(function (x) { return x != id; });
            waiting = false;
            setTimeout(signal, 0);
            return text === undefined ? null : text;
        },
        trigger: function (name, userInfo) {
            var event = document.createEvent('Event');
            event.initEvent(name, true, true);
            event.userInfo = userInfo;
            document.dispatchEvent(event);
        }
    };
    var ready = document.createEvent('Event');
    ready.initEvent('jsBridgeReady', true, true);
    document.dispatchEvent(ready);
})();)JS";

QString origin(const QUrl& url)
{
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    return url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

} // namespace

ZetJSBridge::ZetJSBridge(plat::WebView* webView, ZetJSBridgeDelegate* delegate, QObject* parent)
    : QObject(parent), m_webView(webView), m_delegate(delegate)
{
    webView->setNavigationFilter([this](const QUrl& url, bool isMainFrame) { return filterNavigation(url, isMainFrame); });
    connect(webView, &plat::WebView::started, this, [this] { m_pageFailed = false; });
    connect(webView, &plat::WebView::failed, this, [this] { m_pageFailed = true; });
    connect(webView, &plat::WebView::finished, this, &ZetJSBridge::onLoadFinished);
}

bool ZetJSBridge::isTrustedUrl(const QUrl& url)
{
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return false;
    const QStringList trusted = plat::Settings::value(QStringLiteral("webhosts")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // By default only the server itself, with its scheme.
    if (trusted.isEmpty()) {
        const QUrl server(Global::getBaseUrl());
        return url.scheme() == server.scheme() && origin(url) == origin(server);
    }
    const QString here = origin(url);
    for (QString entry : trusted) {
        entry = entry.trimmed().toLower();
        if (entry == here || (!entry.contains(QLatin1Char(':')) && entry == url.host().toLower()))
            return true;
    }
    return false;
}

bool ZetJSBridge::pageIsTrusted() const
{
    return m_webView && !m_pageFailed && isTrustedUrl(m_webView->currentUrl());
}

QString ZetJSBridge::bridgeScript()
{
    return QString::fromUtf8(kBridgeScript);
}

QString ZetJSBridge::scriptString(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QChar(0x2028), QStringLiteral("\\u2028"))
        .replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

void ZetJSBridge::runInTrustedPage(const QString& script)
{
    if (!pageIsTrusted())
        return;
    // A page being left still runs scripts until the next one replaces it:
    // the script runs only in a document of the trusted origin.
    const QUrl url = m_webView->currentUrl();
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    QString origin = url.scheme() + QStringLiteral("://") + url.host().toLower();
    if (url.port(defaultPort) != defaultPort)
        origin += QLatin1Char(':') + QString::number(url.port());
    m_webView->runScript(QStringLiteral("if (location.origin == %1) { %2 }").arg(scriptString(origin), script));
}

bool ZetJSBridge::filterNavigation(const QUrl& url, bool isMainFrame)
{
    if (url.scheme().compare(kScheme, Qt::CaseInsensitive) != 0)
        return true;
    // Never loaded; answered only for the trusted page itself.
    if (!isMainFrame || !pageIsTrusted())
        return false;
    const QString host = url.host().toLower();
    if (host.startsWith(kPostPrefix)) {
        const QString id = host.mid(kPostPrefix.size());
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
        if (digits.match(id).hasMatch())
            fetchNotification(id);
    }
    // "NotificationReady" asks for the notifications the program holds for
    // the page; it holds none.
    return false;
}

void ZetJSBridge::fetchNotification(const QString& id)
{
    const QUrl asked = m_webView->currentUrl();
    const QPointer<ZetJSBridge> self(this);
    // The answer names the document that gave it: the view's address is the
    // one it is going to, while the page being left still runs its scripts.
    // A message longer than the bound stays in the page: only its length
    // crosses (tens of megabytes held the view for seconds).
    const QString script = QStringLiteral("(function () { var at = location.href; var text = jsBridge.popNotificationObject(%1);"
                                          " if (typeof text != 'string') return [at, null];"
                                          " return [at, text.length > %2 ? text.length : text]; })()")
                               .arg(id)
                               .arg(kMaxMessageLength);
    m_webView->runScript(script, [self, this, asked](const QVariant& result) {
        // The page may have moved on meanwhile.
        if (!self || !pageIsTrusted() || m_webView->currentUrl() != asked)
            return;
        const QVariantList answer = result.toList();
        if (answer.size() != 2 || !isTrustedUrl(QUrl(answer.at(0).toString())))
            return;
        if (answer.at(1).typeId() != QMetaType::QString) {
            if (answer.at(1).toDouble() > kMaxMessageLength)
                qWarning("script bridge: a message of %.0f characters refused (at most %d)", answer.at(1).toDouble(),
                         kMaxMessageLength);
            return;
        }
        const QJsonObject message = QJsonDocument::fromJson(answer.at(1).toString().toUtf8()).object();
        const QString name = message.value(QStringLiteral("name")).toString();
        if (name.isEmpty() || !m_delegate)
            return;
        // The page's message is the step of the page the bridge belongs to.
        plat::Delivery::deliver(this, [&] {
            m_delegate->jsBridge_didReceivedNotificationName_userInfo_fromWebView(
                this, name, message.value(QStringLiteral("userInfo")).toObject().toVariantMap(), m_webView);
        });
    });
}

void ZetJSBridge::onLoadFinished()
{
    if (!pageIsTrusted())
        return;
    const QPointer<ZetJSBridge> self(this);
    m_webView->runScript(QStringLiteral("typeof jsBridge == 'object'"), [self, this](const QVariant& answer) {
        if (!self || answer.toBool() || !pageIsTrusted())
            return;
        m_webView->runScript(bridgeScript());
    });
}
