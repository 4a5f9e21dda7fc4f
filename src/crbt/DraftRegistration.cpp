#include "crbt/DraftRegistration.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "crbt/CRBTGetColorRingList.h"
#include "crbt/CRBTManager.h"
#include "crbt/CRBTOperation.h"

DraftRegistration::DraftRegistration(const TrackInfoPtr& draft, QObject* context, Done done)
    : m_draft(draft)
    , m_context(context)
    , m_done(std::move(done))
{
}

void DraftRegistration::ask(const TrackInfoPtr& draft, QObject* context, Done done)
{
    auto* asking = new DraftRegistration(draft, context, std::move(done));
    if (!draft || !draft->isPersonalCRBT) {
        asking->answer(Gone);
        return;
    }
    CMDs::CMD_get_crbt_list_type(asking, 2);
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
        CRBTManager::instance()->setColorRingList(*tones);
        for (const TrackInfoPtr& tone : *tones) {
            if (tone->trkID == m_draft->trkID) {
                answer(InLibrary);
                return;
            }
        }
        // Only the carrier's files of a registration tell one waiting aside.
        CMDs::CMD_get_fileurllist_ringid_source_type_downtype(this, QString::number(m_draft->trkID), 2, 1, 3);
        return;
    }
    if (cmd == QLatin1String("get_fileurllist")) {
        if (!data.isValid())
            answer(Unanswered);
        else
            answer(CRBTOperation::codeOfCmdData(data) == 1 ? Aside : Gone);
    }
}

void DraftRegistration::answer(Place place)
{
    deleteLater();
    if (m_done && m_context)
        m_done(place);
}
