/*
 * Keeps the last fetched tone list together with subsets derived from it, answers questions from
 * those, and starts the operations that change tones. setColorRingList() rebuilds all the lists
 * and the number index in one go, so they hold the same track objects. Operations started through
 * registerAndRun() replace one another by name, while deletions pass through enqueueDeletion() to
 * worker threads and do not enter the registry. Finished operations come back through
 * notifyWithOperaiton(), which posts the event and then unregisters them.
 */
#include "crbt/CRBTManager.h"

#include "contacts/ContactData.h"
#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/ShellHooks.h"
#include "crbt/CRBTDelColorRing.h"
#include "crbt/CRBTGetColorRingList.h"
#include "crbt/CRBTReplace.h"
#include "crbt/CRBTSetting.h"
#include "crbt/CRBTUpload.h"
#include "crbt/SPProc.h"
#include "crbt/SPProcGeneral.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "platform/OperationQueue.h"

#include <algorithm>

namespace {

// The shared test for a tone whose last change has not taken effect: canContactSetCRBT() refuses
// while one is found, and defaultColorRing() looks for them at the end of its list.
bool isPending(const TrackInfoPtr& track)
{
    return track->diystate == 1 || track->diystate == 3 || track->diystate == 31;
}

void sortTones(QList<TrackInfoPtr>& list)
{
    // The sort is stable, so tones that compare equal keep the order in which the server listed
    // them.
    std::stable_sort(list.begin(), list.end(),
                     [](const TrackInfoPtr& a, const TrackInfoPtr& b) { return a->compareByDIYState(*b) < 0; });
}

QStringList callerEntries(const TrackInfoPtr& track)
{
    // The keys may include the entry "0", which is not a phone number; the callers of this helper
    // skip it.
    return track->callerDictionary().keys();
}

} // namespace

CRBTManager* CRBTManager::instance()
{
    // Created on the first call and not destroyed at exit. A QObject belongs to the thread that
    // creates it, so that first call has to come from the main thread.
    static CRBTManager* manager = new CRBTManager();
    return manager;
}

CRBTManager::CRBTManager()
    : m_operationQueue(std::make_unique<plat::OperationQueue>(10))
{
}

CRBTManager::~CRBTManager() = default;

QStringList CRBTManager::zetGetEvents()
{
    return {kOperUpload, kOperSetting, kOperGetColorRingList, kOperDelColorRing};
}

void CRBTManager::setColorRingList(const QList<TrackInfoPtr>& list)
{
    m_colorRingList.clear();
    m_defaultColorRingList.clear();
    m_contactColorRingList.clear();
    m_diyColorRingList.clear();
    m_spColorRingList.clear();
    m_phoneToColorRingDict.clear();

    m_colorRingList = list;
    // A fresh list ends the dirty state; resetForTesting() has to set the flag again after calling
    // this.
    m_bColorRingListdirty = false;
    for (const TrackInfoPtr& track : list) {
        track->isPersonalCRBT = true;
        track->ringType = track->type;
        // The tests are independent of each other, so one tone can appear in several subsets.
        if (track->isDefaultColorRing())
            m_defaultColorRingList << track;
        if (track->isContactColorRing()) {
            m_contactColorRingList << track;
            for (const QString& number : callerEntries(track)) {
                // Several tones may share a number, so each number maps to a list. These lists
                // stay in the order of the reply, as only the five main lists are sorted below.
                if (number != QLatin1String("0"))
                    m_phoneToColorRingDict[number] << track;
            }
        }
        if (track->isdiy == 1)
            m_diyColorRingList << track;
        if (track->sourcetype != 1)
            m_spColorRingList << track;
    }
    m_colorRingListLastUpdate = plat::Clock::now();
    sortTones(m_colorRingList);
    sortTones(m_defaultColorRingList);
    sortTones(m_contactColorRingList);
    sortTones(m_diyColorRingList);
    sortTones(m_spColorRingList);
}

void CRBTManager::removeColorRing(const TrackInfoPtr& track)
{
    const bool held = track && std::any_of(m_colorRingList.cbegin(), m_colorRingList.cend(),
                                           [&](const TrackInfoPtr& t) { return t->trkID == track->trkID; });
    if (held) {
        m_colorRingList.removeAll(track);
        m_defaultColorRingList.removeAll(track);
        m_contactColorRingList.removeAll(track);
        m_diyColorRingList.removeAll(track);
        m_spColorRingList.removeAll(track);
        for (const QString& number : callerEntries(track)) {
            if (number == QLatin1String("0") || !m_phoneToColorRingDict.contains(number))
                continue;
            QList<TrackInfoPtr>& tones = m_phoneToColorRingDict[number];
            tones.removeAll(track);
            // A number without tones loses its key, so the index holds no empty lists.
            if (tones.isEmpty())
                m_phoneToColorRingDict.remove(number);
        }
    }
    // The time is renewed even when the tone was not held.
    m_colorRingListLastUpdate = plat::Clock::now();
}

TrackInfoPtr CRBTManager::colorRingWithTrkID(qint32 trkID) const
{
    for (const TrackInfoPtr& track : m_colorRingList) {
        if (track->trkID == qint64(trkID))
            return track;
    }
    return nullptr;
}

TrackInfoPtr CRBTManager::colorRingOfTelNums(const QStringList& numbers) const
{
    TrackInfoPtr found;
    // There is no early exit: when several tones match, the last one in the sorted list wins. With
    // matches at positions 0 and 2, the tone at 2 is returned.
    for (const TrackInfoPtr& track : m_colorRingList) {
        const QVariantMap callers = track->callerDictionary();
        if (std::any_of(numbers.cbegin(), numbers.cend(), [&](const QString& n) { return callers.contains(n); }))
            found = track;
    }
    return found;
}

TrackInfoPtr CRBTManager::defaultColorRing() const
{
    if (m_defaultColorRingList.isEmpty())
        return nullptr;
    // Walks back over the pending tones at the end of the list to the first of that run. For
    // settled, pending, pending, the index goes 3, 2, 1 and the tone at 1 is returned. If the last
    // tone is settled, the index does not move and the first tone of the list is the answer.
    qsizetype first = m_defaultColorRingList.size();
    while (first > 0 && isPending(m_defaultColorRingList.at(first - 1)))
        --first;
    if (first == m_defaultColorRingList.size())
        return m_defaultColorRingList.first();
    return m_defaultColorRingList.at(first);
}

bool CRBTManager::isPersonalColorRingFull() const
{
    // Reaching the limit already counts as full, because the question is whether one more tone
    // fits: with a limit of 5, five tones are full.
    return m_colorRingList.size() >= SPProc::SP()->crbtmax();
}

bool CRBTManager::isContactColorRingFull() const
{
    return m_contactColorRingList.size() >= SPProc::SP()->onsetcrbtmax();
}

bool CRBTManager::isDIYColorRingFull() const
{
    return m_diyColorRingList.size() >= SPProc::SP()->diymax();
}

bool CRBTManager::isContactUserFull(const QList<ABContactPtr>& contacts) const
{
    const int limit = SPProc::SP()->setnummax();
    // A negative limit is the carrier giving none (without any information it is 0).
    if (limit < 0)
        return false;
    qsizetype phones = 0;
    for (const ABContactPtr& contact : contacts)
        if (contact)
            phones += contact->phoneArray().size();
    // Here the limit itself is still allowed, because the selection is complete: with a limit of
    // 5, five phone values pass and six do not. A limit of 0 rejects a single value.
    return phones > limit;
}

TrackInfoPtr CRBTManager::subsetContactRingFromContacts_except(const QList<ABContactPtr>& contacts,
                                                               const TrackInfoPtr& except) const
{
    // Looks for a tone that the new selection would cover completely. With the numbers A and B
    // selected, a tone for A alone matches, while one for A and C does not, since C would lose its
    // tone.
    const QVariantMap numbers = ContactData::phoneNumberDictWithContacts(contacts);
    if (numbers.isEmpty())
        return nullptr;
    for (const TrackInfoPtr& track : m_contactColorRingList) {
        // Compared by identifier, so another object for the same tone is left out as well.
        if (except && track->trkID == except->trkID)
            continue;
        const QStringList callers = callerEntries(track);
        if (std::all_of(callers.cbegin(), callers.cend(), [&](const QString& n) {
                return n == QLatin1String("0") || numbers.contains(n);
            }))
            return track;
    }
    return nullptr;
}

TrackInfoPtr CRBTManager::sourceTrackWithSourceID(qint32 sourceID) const
{
    const QString text = QString::number(sourceID);
    for (const TrackInfoPtr& track : m_spColorRingList) {
        // The source identifier is stored as text, so the number is converted once before the
        // loop. The type is tested again because the tracks are shared objects whose fields can
        // change after the subset was built.
        if (track->sourceid == text && track->sourcetype != 1)
            return track;
    }
    return nullptr;
}

bool CRBTManager::canContactSetCRBT(const ABContactPtr& contact) const
{
    if (!contact)
        return std::none_of(m_defaultColorRingList.cbegin(), m_defaultColorRingList.cend(), isPending);
    // One pending tone on any of the contact's numbers is enough to refuse. A contact without
    // numbers, or with numbers that have no tone, is accepted.
    for (const QString& number : ContactData::getAllPhoneNumbersWithContact(contact)) {
        const QList<TrackInfoPtr> tones = m_phoneToColorRingDict.value(number);
        if (std::any_of(tones.cbegin(), tones.cend(), isPending))
            return false;
    }
    return true;
}

void CRBTManager::showOneButtonAlert(const QString& message, int tag, const AlertAnswer& answer)
{
    ShellHooks::instance()->showNormAlert(QStringLiteral("提示"), message, {QStringLiteral("知道了")}, tag, answer);
}

void CRBTManager::crbtMgrNotSupportAlert()
{
    showOneButtonAlert(QStringLiteral("您所在的省份暂不支持该项业务，请联系当地运营商。"), kTagNotSupport, nullptr);
}

void CRBTManager::crbtAlreadySettingDefaultRingAlert()
{
    showOneButtonAlert(QStringLiteral("该条铃声已设置为默认%1！").arg(kCRBTName), 0, nullptr);
}

void CRBTManager::crbtContactsIsFullAlert()
{
    showOneButtonAlert(QStringLiteral("您所选的联系人号码数量已达上限%1，请重新选择。").arg(SPProc::SP()->setnummax()), 0,
                       nullptr);
}

void CRBTManager::crbtCannotSettingVerifyingContactColorRingAlert()
{
    showOneButtonAlert(QStringLiteral("您上次设置的该联系人%1尚未生效，当前无法设置，请稍后再试！").arg(kCRBTName), 0, nullptr);
}

void CRBTManager::crbtCannotSettingVerifyingDefaultColorRingAlert()
{
    showOneButtonAlert(QStringLiteral("您上次设置的默认%1尚未生效，当前无法设置，请稍后再试！").arg(kCRBTName), 0, nullptr);
}

void CRBTManager::crbtColorRingFullAlertWithDelegate_tag(const AlertAnswer& delegate, int tag)
{
    // A single arg() call fills all three places, since Qt replaces every occurrence of the same
    // marker.
    showOneButtonAlert(QStringLiteral("%1库%1已满，继续设置将替换现有%1。").arg(kCRBTName), tag, delegate);
}

void CRBTManager::crbtDIYColorRingFullAlertWithDelegate_tag(const AlertAnswer& delegate, int tag)
{
    showOneButtonAlert(QStringLiteral("%1库DIY%1已满，继续设置将替换现有%1。").arg(kCRBTName), tag, delegate);
}

void CRBTManager::cancelWithName(const QString& name)
{
    // Taken out before cancel() runs, so the registry no longer names it if cancelling has side
    // effects. The later contains() check keeps an operation registered in the meantime from being
    // overwritten.
    if (const CRBTOperationPtr registered = m_operations.take(name)) {
        registered->cancel();
        // An operation past the point where it can be withdrawn goes on, still known.
        if (!registered->isCancelled() && !m_operations.contains(name))
            m_operations.insert(name, registered);
    }
    // Every deletion with this name is cancelled, but it stays in the list until its worker has
    // finished and posted the removal.
    for (const auto& deletion : std::as_const(m_deletions)) {
        if (deletion->operationName() == name)
            deletion->cancel();
    }
}

void CRBTManager::notifyWithOperaiton(const CRBTOperationPtr& operation)
{
    // The argument may refer to the registry's own entry, which a handler of the event can remove;
    // this copy keeps the operation alive until the end.
    const CRBTOperationPtr keep = operation;
    zetTriggerEvent_userInfo(keep->operationName(),
                             {{kCRBTKeyOperation, QVariant::fromValue(keep)}, {kCRBTKeyState, keep->state()}});
    // Events of progress leave the registration alone; only a finished operation is forgotten.
    if (!keep->isFinished())
        return;
    auto forget = [this, keep] {
        const QString name = keep->operationName();
        // The name may already belong to a newer operation, so the entry goes only if it is this
        // very one. A deletion was not registered and therefore matches nothing.
        if (m_operations.value(name) == keep)
            m_operations.remove(name);
    };
    if (plat::MainThread::isMainThread())
        forget();
    else
        plat::MainThread::post(this, forget);
}

void CRBTManager::markListDirty()
{
    // The flag is a plain bool owned by the main thread, so a worker posts the change instead of
    // writing it.
    if (plat::MainThread::isMainThread())
        m_bColorRingListdirty = true;
    else
        plat::MainThread::post(this, [this] { m_bColorRingListdirty = true; });
}

// Starts an operation as the only one under its name: a predecessor is taken out and cancelled
// first. Registration comes before startRun(), because an operation that ends during the start
// must find its entry to remove; added afterwards, a finished operation would stay registered. The
// returned operation may thus already be finished.
template <class Op>
std::shared_ptr<Op> CRBTManager::registerAndRun(const std::shared_ptr<Op>& operation)
{
    if (const CRBTOperationPtr running = m_operations.take(operation->operationName()))
        running->cancel();
    m_operations.insert(operation->operationName(), operation);
    operation->startRun();
    return operation;
}

std::shared_ptr<CRBTUpload> CRBTManager::doUpload(const TrackInfoPtr& track)
{
    // A registration of the work still on its way is not sent twice.
    if (const auto running = std::dynamic_pointer_cast<CRBTUpload>(m_operations.value(kOperUpload));
        running && running->trk() == track && running->takeUp())
        return running;
    // Reached when there is no upload, when it is for another track object, or when it declines to
    // be taken up; a registered one is then cancelled.
    return registerAndRun(std::make_shared<CRBTUpload>(track));
}

std::shared_ptr<CRBTSetting> CRBTManager::doSetCRBT(const SetCrbtInfoPtr& info)
{
    // Recorded before the setting starts and without a receiver, so the record does not depend on
    // how the setting ends.
    CMDs::CMD_record_point_upload_point(nullptr, QStringLiteral("220"));
    return registerAndRun(std::make_shared<CRBTSetting>(info));
}

std::shared_ptr<CRBTGetColorRingList> CRBTManager::doGetColorRingList(int type)
{
    return registerAndRun(std::make_shared<CRBTGetColorRingList>(type));
}

std::shared_ptr<CRBTReplace> CRBTManager::doReplace_replacedTrk_contacts(const TrackInfoPtr& replaceTrk,
                                                                         const TrackInfoPtr& replacedTrk,
                                                                         const QList<ABContactPtr>& contacts,
                                                                         bool hasContacts)
{
    auto replace = std::make_shared<CRBTReplace>(replaceTrk, replacedTrk);
    // This flag is the only difference from doReplaceSetting_replacedTrk_contacts(), which passes
    // false.
    replace->setIsDelTrk(true);
    replace->setContacts(contacts, hasContacts);
    return registerAndRun(replace);
}

std::shared_ptr<CRBTReplace> CRBTManager::doReplaceSetting_replacedTrk_contacts(const TrackInfoPtr& replaceTrk,
                                                                                const TrackInfoPtr& replacedTrk,
                                                                                const QList<ABContactPtr>& contacts,
                                                                                bool hasContacts)
{
    auto replace = std::make_shared<CRBTReplace>(replaceTrk, replacedTrk);
    replace->setIsDelTrk(false);
    // The separate flag lets the operation tell an empty selection of contacts from none given.
    replace->setContacts(contacts, hasContacts);
    return registerAndRun(replace);
}

// Queues a deletion without cancelling earlier ones, so several can be pending at once. The clear
// flag is set before queueing because the worker reads it.
std::shared_ptr<CRBTDelColorRing> CRBTManager::enqueueDeletion(const TrackInfoPtr& track, bool clearContacts)
{
    auto deletion = std::make_shared<CRBTDelColorRing>(track);
    deletion->setIsClearContacts(clearContacts);
    m_deletions << deletion;
    // The closure shares ownership, so the deletion survives even if the caller drops the result.
    // finishOnWorker() has to run on the same thread as start(), where the command lives. The
    // removal is posted because m_deletions belongs to the main thread, so pendingDeletions() can
    // still count a deletion whose worker has just ended.
    m_operationQueue->addOperation([this, deletion] {
        deletion->start();
        deletion->finishOnWorker();
        plat::MainThread::post(this, [this, deletion] { m_deletions.removeAll(deletion); });
    });
    return deletion;
}

std::shared_ptr<CRBTDelColorRing> CRBTManager::doDelColorRing(const TrackInfoPtr& track)
{
    return enqueueDeletion(track, false);
}

std::shared_ptr<CRBTDelColorRing> CRBTManager::doDelColorRingContacts(const TrackInfoPtr& track)
{
    return enqueueDeletion(track, true);
}

void CRBTManager::resetForTesting()
{
    for (const CRBTOperationPtr& operation : std::as_const(m_operations))
        operation->cancel();
    m_operations.clear();
    for (const auto& deletion : std::as_const(m_deletions))
        deletion->cancel();
    // The deletions are cancelled before this wait, and the list is cleared only after it, once no
    // worker is running. Removals already posted may arrive later and then find nothing to remove.
    m_operationQueue->waitUntilAllOperationsAreFinished();
    m_deletions.clear();
    setColorRingList({});
    // setColorRingList() has just cleared the flag and stamped the time, so both go back to their
    // initial values after it.
    m_bColorRingListdirty = true;
    m_colorRingListLastUpdate = QDateTime();
}
