#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <functional>

namespace plat {

// The mail composer. Nothing is sent: each mail is recorded (Outside's
// records, kind "mail"; the attachment saved under home()/outbox) and answered
// the way the user chose (setAnswer; sent unless told otherwise).
class MailComposer
{
public:
    enum Result { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };
    struct Mail
    {
        QString subject;
        QString body;
        bool isHtml = false;
        QStringList recipients;
        QByteArray attachment;
        QString mimeType;
        QString fileName;
    };

    // Whether a mail account is set up (device profile "mailAccount", default yes).
    static bool canSendMail();
    static void setAnswer(Result result);
    // done runs later on the main thread, unless the receiver is gone.
    static void compose(QObject* receiver, const Mail& mail, std::function<void(Result)> done);
};

} // namespace plat
