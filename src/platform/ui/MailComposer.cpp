/*
 * Records a mail instead of sending it, and reports a preset answer. compose first saves the
 * attachment, then writes the record that names the saved file, and last posts the callback. The
 * answer is shared by the whole process and stays in force until setAnswer changes it.
 */
#include "platform/ui/MailComposer.h"

#include "platform/AtomicFile.h"
#include "platform/DeviceProfile.h"
#include "platform/MainThread.h"
#include "platform/Outside.h"
#include "platform/Paths.h"

#include <QDateTime>

namespace plat {

namespace {
MailComposer::Result answer = MailComposer::Sent;
// Keeps file names apart when two mails are composed in the same millisecond.
int serial = 0;
} // namespace

bool MailComposer::canSendMail()
{
    return DeviceProfile::values().value(QStringLiteral("mailAccount"), true).toBool();
}

void MailComposer::setAnswer(Result result)
{
    answer = result;
}

void MailComposer::compose(QObject* receiver, const Mail& mail, std::function<void(Result)> done)
{
    QString saved;
    if (!mail.attachment.isEmpty()) {
        const QString name = QStringLiteral("%1-%2-%3")
                                 .arg(QDateTime::currentMSecsSinceEpoch())
                                 .arg(++serial)
                                 .arg(Paths::safeName(mail.fileName).isEmpty() ? QStringLiteral("attachment")
                                                                               : Paths::safeName(mail.fileName));
        saved = Paths::safeChild(Paths::home() + QStringLiteral("/outbox"), name);
        // An attachment that can't be saved doesn't stop the mail: the record gets an empty
        // attachmentFile but still the real size, and the caller the same answer.
        if (saved.isEmpty() || !AtomicFile::write(saved, mail.attachment))
            saved.clear();
    }
    // Copied once, so a setAnswer before the posted callback runs can't make it differ from the
    // record.
    const Result result = answer;
    Outside::record(QStringLiteral("mail"), {
        {QStringLiteral("subject"), mail.subject},
        {QStringLiteral("body"), mail.body},
        {QStringLiteral("html"), mail.isHtml},
        {QStringLiteral("recipients"), mail.recipients},
        {QStringLiteral("attachmentName"), mail.fileName},
        {QStringLiteral("attachmentMime"), mail.mimeType},
        {QStringLiteral("attachmentSize"), mail.attachment.size()},
        {QStringLiteral("attachmentFile"), saved},
        {QStringLiteral("result"), int(result)},
    });
    MainThread::post(receiver, [done = std::move(done), result] {
        if (done)
            done(result);
    });
}

} // namespace plat
