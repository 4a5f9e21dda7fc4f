/*
 * Turns what a page sends into one request map, hands it to plat::WeChat and remembers that page
 * as the target for whatever comes back. The public send methods differ only in the bText flag and
 * in the text they pass to send(). Requests and answers from the app go through onReq and onResp
 * to the page that sent last, and are dropped when the reference no longer yields one.
 */
#include "navigation/WxMessenger.h"

#include "platform/Delivery.h"
#include "platform/WeChat.h"

#include <QObject>

namespace {

QString descriptionOf(const QVariantMap& message)
{
    return message.value(QStringLiteral("description")).toString();
}

} // namespace

void WxMessenger::doSendWxText_text_wxScene(WxReplyReceiver* page, const QString& text, int scene)
{
    send(page, true, text, {}, scene);
}

void WxMessenger::doSendWxText_wxMediaMessage_wxScene(WxReplyReceiver* page, const QVariantMap& message, int scene)
{
    send(page, true, descriptionOf(message), message, scene);
}

void WxMessenger::doSendWxMusic_wxMediaMessage_wxScene(WxReplyReceiver* page, const QVariantMap& message, int scene)
{
    send(page, false, QString(), message, scene);
}

void WxMessenger::doSendWxShare_wxMediaMessage_wxScene(WxReplyReceiver* page, const QVariantMap& message, int scene)
{
    send(page, false, descriptionOf(message), message, scene);
}

void WxMessenger::send(WxReplyReceiver* page, bool bText, const QString& text, const QVariantMap& message, int scene)
{
    // Set before the request leaves, so an answer finds its page; a later send from another page
    // takes over the replies.
    _targetWx = page;
    QVariantMap request{{QStringLiteral("bText"), bText}, {QStringLiteral("scene"), scene}};
    // Tests for null, not empty: a message without a description adds no "text" key, while an
    // empty but non-null text is still sent.
    if (!text.isNull())
        request.insert(QStringLiteral("text"), text);
    if (!message.isEmpty()) {
        QVariantMap recorded = message;
        // Bytes go into the record as Base64 text.
        const QVariant thumb = message.value(QStringLiteral("thumbData"));
        if (thumb.isValid())
            recorded.insert(QStringLiteral("thumbData"), QString::fromLatin1(thumb.toByteArray().toBase64()));
        request.insert(QStringLiteral("message"), recorded);
    }
    plat::WeChat::sendReq(request);
}

void WxMessenger::onReq(const QVariantMap& request)
{
    // The receiver interface is not itself a QObject, so the cast crosses over to the page's
    // QObject side and gives null for a page without one.
    if (WxReplyReceiver* page = _targetWx.get())
        plat::Delivery::deliver(dynamic_cast<QObject*>(page), [&] { page->onReq(request); });
}

void WxMessenger::onResp(const QVariantMap& response)
{
    if (WxReplyReceiver* page = _targetWx.get())
        plat::Delivery::deliver(dynamic_cast<QObject*>(page), [&] { page->onResp(response); });
}
