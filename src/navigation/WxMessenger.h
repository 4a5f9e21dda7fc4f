#pragma once

#include "shell/WxReplyReceiver.h"

#include <QString>
#include <QVariantMap>

// Sends messages to the messaging app for pages (scene 0 a chat, 1 the
// moments) and routes the app's requests and answers back to the page that
// sent last. A media message is a map: "title", "description",
// "thumbData", "mediaObject". The hub owns one.
class WxMessenger
{
public:
    enum Scene { SceneSession = 0, SceneTimeline = 1 };

    void doSendWxText_text_wxScene(WxReplyReceiver* page, const QString& text, int scene);
    void doSendWxText_wxMediaMessage_wxScene(WxReplyReceiver* page, const QVariantMap& message, int scene);
    void doSendWxMusic_wxMediaMessage_wxScene(WxReplyReceiver* page, const QVariantMap& message, int scene);
    void doSendWxShare_wxMediaMessage_wxScene(WxReplyReceiver* page, const QVariantMap& message, int scene);

    void onReq(const QVariantMap& request);
    void onResp(const QVariantMap& response);

    WxReplyReceiver* targetWx() const { return _targetWx.get(); }

private:
    void send(WxReplyReceiver* page, bool bText, const QString& text, const QVariantMap& message, int scene);

    WxReplyReceiver::Ref _targetWx;
};
