#pragma once

#include "core/CMDDelegate.h"
#include "core/TrackInfo.h"
#include "platform/Delivery.h"

#include <QObject>
#include <QPointer>
#include <functional>

// Withdraws a work's registration at the carrier (its draft deleted, the
// work declined), so that it no longer waits aside for a place, nor keeps
// one no setting uses. Main thread; the request lives until its reply.
class UploadWithdrawal : public QObject, public CMDDelegate
{
    Q_OBJECT

public:
    // The carrier's answer for a tone of the user's own that it does not hold.
    static constexpr int kResUnknownTone = 1007;
    // The server's code for a request that needs a login first.
    static constexpr int kCodeNotLoggedIn = 2;
    // The words of a refusal that asks to try again later ("删除失败，请稍后再试").
    static inline const QString kTryAgainWords = QStringLiteral("请稍后再试");

    // The carrier's answer to a withdrawal.
    enum Answer {
        Withdrawn, // it no longer holds the work
        Refused,   // it answered, and keeps the work
        TryAgain,  // no answer, or one that asks for a login first or to try again later
    };
    using Done = std::function<void(Answer answer, const QString& msg)>;

    // done (called only while context lives, as DraftRegistration calls its
    // own) tells the carrier's answer; a work never uploaded is withdrawn at once.
    static void withdraw(const TrackInfoPtr& work, QObject* context, Done done);
    // The same by the registration's identifier.
    static void withdrawRing(qint64 ringid, QObject* context, Done done);
    // The work is let go (declined when asked to save it): its upload stops,
    // a registration still on its way is withdrawn when answered, one in a
    // place of the library that no setting uses is withdrawn as one waiting
    // aside is, and a withdrawal the server does not answer is kept and sent
    // again, in a later run too (WithdrawalList). A work whose setting or
    // replacement the user confirmed and the carrier has not answered yet
    // is left to that setting.
    static void letGo(const TrackInfoPtr& work);

    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

private:
    UploadWithdrawal(QObject* context, Done done);

    QPointer<QObject> m_context;
    bool m_hasContext = false;
    plat::Delivery::Answer m_answer;
    Done m_done;
};
