/*
 * Finds out in up to two requests where a registration stands. The carrier's list is read first
 * and handed to the manager; when the list does not name the identifier, the registration's files
 * are asked for. Each request object lives on the heap as its own delegate and deletes itself once
 * it answers.
 */
#include "crbt/DraftRegistration.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "crbt/CRBTGetColorRingList.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTOperation.h"
#include "crbt/WithdrawalList.h"

DraftRegistration::DraftRegistration(qint64 ringid, QObject* context, Done done)
    : m_ringid(ringid)
    , m_context(context)
    , m_answer(plat::Delivery::answerTo(context))
    , m_done(std::move(done))
{
}

void DraftRegistration::ask(const TrackInfoPtr& draft, QObject* context, Done done)
{
    // Nothing to ask for: an object with identifier 0 serves only to deliver the answer along the
    // usual path and then delete itself.
    if (!draft || !draft->isPersonalCRBT) {
        (new DraftRegistration(0, context, std::move(done)))->answer(Gone);
        return;
    }
    if (ofAnotherUser(draft)) {
        WithdrawalList::instance()->add(draft->trkID, draft->registration->uid);
        (new DraftRegistration(0, context, std::move(done)))->answer(Gone);
        return;
    }
    askRing(draft->trkID, context, std::move(done));
}

// Zero on either side means unknown and gives false: owner 7 with user 9 is true, owner 7 with
// nobody signed in is false.
bool DraftRegistration::ofAnotherUser(const TrackInfoPtr& draft)
{
    // A store written before the owner was kept names none: it stays everyone's.
    const int owner = draft && draft->isPersonalCRBT && draft->registration ? draft->registration->uid : 0;
    const int uid = Global::getCurrentPUID();
    return owner != 0 && uid != 0 && owner != uid;
}

void DraftRegistration::askRing(qint64 ringid, QObject* context, Done done)
{
    CMDs::CMD_get_crbt_list_type(new DraftRegistration(ringid, context, std::move(done)), 2);
}

void DraftRegistration::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    if (request)
        request->deleteLater();
    if (cmd == QLatin1String("get_crbt_list")) {
        const auto tones = CRBTGetColorRingList::tonesOfListReply(data);
        if (!tones) {
            answer(Unanswered);
            return;
        }
        // The manager takes the list before the answer goes out, so done already works with the
        // fresh library.
        CRBTManager::instance()->setColorRingList(*tones);
        for (const TrackInfoPtr& tone : *tones) {
            if (tone->trkID == m_ringid) {
                answer(InLibrary);
                return;
            }
        }
        // Only the carrier's files of a registration tell one waiting aside.
        CMDs::CMD_get_fileurllist_ringid_source_type_downtype(this, QString::number(m_ringid), 2, 1, 3);
        return;
    }
    if (cmd == QLatin1String("get_fileurllist")) {
        // An invalid reply is a failed request, not proof that the registration is gone.
        if (!data.isValid())
            answer(Unanswered);
        else
            answer(CRBTOperation::codeOfCmdData(data) == 1 ? Aside : Gone);
    }
}

void DraftRegistration::answer(Place place)
{
    // Deletion is deferred to the event loop, so the members stay valid while done runs.
    deleteLater();
    if (m_done && m_context)
        m_answer([&] { m_done(place); });
}
