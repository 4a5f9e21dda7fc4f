#pragma once

#include "core/CMDDelegate.h"
#include "core/TrackInfo.h"
#include "platform/Delivery.h"

#include <QObject>
#include <QPointer>
#include <functional>

// Asks the carrier what it holds of a draft's registration: a tone of the
// library (set from another device, or put in a free place by its upload), a
// work waiting aside, or nothing any more (withdrawn elsewhere). A draft's
// identifier is never trusted without this: what is done with the draft
// depends on it. Main thread; the requests live until their replies.
class DraftRegistration : public QObject, public CMDDelegate
{
    Q_OBJECT

public:
    enum Place {
        Unanswered, // the carrier could not be asked
        InLibrary,  // a tone of the library
        Aside,      // known to the carrier, out of the library
        Gone,       // the carrier does not know it (or the draft never had a registration)
    };
    using Done = std::function<void(Place place)>;

    // What a setting that cannot go on for a dead registration tells; the
    // draft is uploaded again when it is next set.
    static inline const QString kGoneMessage = QStringLiteral("该彩铃已失效，请重新设置");
    static inline const QString kUnansweredMessage = QStringLiteral("网络异常，请稍后再试");

    // Reads the carrier's list (the manager takes it), then, when the list
    // does not name the draft, asks after the registration itself. done is
    // called only while context lives, as the step of context's page (or of
    // the page whose step asks, when context is of no page). The carrier answers after a
    // registration of any user: one the draft holds for another user of this
    // device is gone for the signed-in one, and kept to be withdrawn at its
    // owner's next login.
    static void ask(const TrackInfoPtr& draft, QObject* context, Done done);
    // The same for a registration by its identifier.
    static void askRing(qint64 ringid, QObject* context, Done done);
    // Whether the draft carries the registration of another user of this
    // device than the one signed in: that user's to set, delete or withdraw.
    static bool ofAnotherUser(const TrackInfoPtr& draft);

    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

private:
    DraftRegistration(qint64 ringid, QObject* context, Done done);
    void answer(Place place);

    qint64 m_ringid = 0;
    QPointer<QObject> m_context;
    plat::Delivery::Answer m_answer;
    Done m_done;
};
