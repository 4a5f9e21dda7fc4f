#include "crbt/WithdrawalList.h"

#include "core/CMDHelper.h"
#include "core/Global.h"
#include "core/RecordValue.h"
#include "core/UserManager.h"
#include "core/setUtil.h"
#include "crbt/CRBTManager.h"
#include "crbt/DraftRegistration.h"
#include "crbt/UploadWithdrawal.h"
#include "platform/Clock.h"
#include "platform/AtomicFile.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/Reachability.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kRingId = QStringLiteral("ringid");
const QString kUid = QStringLiteral("uid");
const QString kSince = QStringLiteral("since");
const QString kUnset = QStringLiteral("unset");

// Whether a setting uses the library's tone: callers of its own, or every
// caller's ("0"). The carrier's list was read right before (DraftRegistration);
// a tone it no longer names is left alone.
bool usedBySetting(qint64 ringid)
{
    const QList<TrackInfoPtr>& tones = CRBTManager::instance()->colorRingList();
    const auto tone =
        std::find_if(tones.begin(), tones.end(), [ringid](const TrackInfoPtr& t) { return t->trkID == ringid; });
    return tone == tones.end() || !(*tone)->caller.isEmpty();
}

} // namespace

WithdrawalList* WithdrawalList::instance()
{
    static WithdrawalList* list = new WithdrawalList();
    return list;
}

QString WithdrawalList::filePath()
{
    return Global::getLocalFolder() + u'/' + kFileName;
}

void WithdrawalList::loadByDisk()
{
    watch();
    m_list.clear();
    m_sending.clear();
    m_again.clear();
    const QString path = filePath();
    if (!QFileInfo::exists(path))
        return;
    const QVariant value = plat::PropertyList::readFile(path);
    const QVariant list = value.toMap().value(QStringLiteral("list"));
    if (value.typeId() != QMetaType::QVariantMap || list.typeId() != QMetaType::QVariantList) {
        plat::AtomicFile::keepAside(path);
        qWarning().noquote() << "WithdrawalList:" << kFileName << "cannot be read; kept as" << kFileName + QStringLiteral(".bad");
        return;
    }
    const qint64 now = plat::Clock::nowMs();
    for (const QVariant& element : list.toList()) {
        const QVariantMap entry = element.toMap();
        const auto ringid = RecordValue::toInt64(entry.value(kRingId));
        // A file of an earlier version has no time: its age counts from now.
        if (ringid)
            m_list << Kept{*ringid, RecordValue::toInt32(entry.value(kUid)).value_or(0),
                           RecordValue::toInt64(entry.value(kSince)).value_or(now),
                           RecordValue::toBool(entry.value(kUnset)).value_or(false) ? AsideOrUnset : AsideOnly};
    }
    if (dropOld())
        saveToDisk();
}

void WithdrawalList::watch()
{
    if (std::exchange(m_watching, true))
        return;
    connect(UserManager::instance(), &UserManager::loginEnded, this, [this](bool success) {
        if (success)
            sendAll();
    });
    // Posted, so that the network's new state is known to every reader
    // first; the server's answer may come on another thread.
    for (const QString& back : {plat::Reachability::kReachabilityChanged, CMDHelper::kServerAnsweredAgainNotification})
        plat::NotificationCenter::defaultCenter()->addObserver(
            this, back, nullptr, [this](const plat::Notification&) { plat::MainThread::post(this, [this] { sendAll(); }); });
}

bool WithdrawalList::dropOld()
{
    const qint64 oldest = plat::Clock::nowMs() - kMaxAgeMs;
    const qsizetype before = m_list.size();
    m_list.removeIf([&](const Kept& k) { return k.since < oldest && !m_sending.contains(k.ringid); });
    // The oldest go first; one on its way ends as it is answered.
    while (m_list.size() > kMaxKept)
        m_list.removeFirst();
    return m_list.size() != before;
}

void WithdrawalList::add(qint64 ringid, int uid, Reach reach)
{
    const int current = Global::getCurrentPUID();
    Kept kept{ringid, uid != 0 ? uid : current, plat::Clock::nowMs(), reach};
    const auto known = std::find_if(m_list.begin(), m_list.end(), [&](const Kept& k) { return k.ringid == ringid; });
    if (known == m_list.end()) {
        m_list << kept;
        dropOld();
        saveToDisk();
    } else {
        // Its owner known at last; a work declined reaches further than its draft did.
        const bool owned = known->uid == 0 && kept.uid != 0;
        const bool further = known->reach == AsideOnly && reach == AsideOrUnset;
        if (owned)
            known->uid = kept.uid;
        if (further)
            known->reach = reach;
        if (owned || further)
            saveToDisk();
        kept = *known;
    }
    if (current != 0 && kept.uid == current)
        send(kept);
}

void WithdrawalList::sendAll()
{
    if (!Global::isLogined() || !setUtil::canConnectNet())
        return;
    if (dropOld())
        saveToDisk();
    const int uid = Global::getCurrentPUID();
    bool adopted = false;
    for (Kept& kept : m_list) {
        if (kept.uid == 0 && uid != 0) {
            kept.uid = uid;
            adopted = true;
        }
    }
    if (adopted)
        saveToDisk();
    for (const Kept& kept : QList<Kept>(m_list))
        if (kept.uid == uid)
            send(kept);
}

void WithdrawalList::send(const Kept& kept)
{
    // Asked while on its way: sent again should this attempt fail.
    if (m_sending.contains(kept.ringid)) {
        m_again.insert(kept.ringid);
        return;
    }
    m_sending.insert(kept.ringid);
    // Asked right before it is sent: a work set since (from another device)
    // is a tone of the library, no longer the user's to withdraw.
    DraftRegistration::askRing(kept.ringid, this, [this, kept](DraftRegistration::Place place) {
        const auto withdraw = [this, kept] {
            UploadWithdrawal::withdrawRing(kept.ringid, this, [this, kept](UploadWithdrawal::Answer answer, const QString&) {
                ended(kept, answer != UploadWithdrawal::TryAgain);
            });
        };
        switch (place) {
        case DraftRegistration::Aside:
            withdraw();
            return;
        case DraftRegistration::InLibrary:
            // A declined work's upload may have put it in a free place.
            if (kept.reach == AsideOrUnset && !usedBySetting(kept.ringid)) {
                withdraw();
                return;
            }
            [[fallthrough]];
        case DraftRegistration::Gone:
            ended(kept, true);
            return;
        default:
            ended(kept, false);
            return;
        }
    });
}

void WithdrawalList::ended(const Kept& kept, bool answered)
{
    m_sending.remove(kept.ringid);
    const bool again = m_again.remove(kept.ringid);
    if (answered)
        remove(kept);
    else if (again)
        send(kept);
}

void WithdrawalList::remove(const Kept& kept)
{
    const qsizetype before = m_list.size();
    m_list.removeIf([&](const Kept& k) { return k.ringid == kept.ringid; });
    if (m_list.size() != before)
        saveToDisk();
}

QList<qint64> WithdrawalList::ringids() const
{
    QList<qint64> ids;
    for (const Kept& kept : m_list)
        ids << kept.ringid;
    return ids;
}

bool WithdrawalList::saveToDisk() const
{
    QVariantList list;
    for (const Kept& kept : m_list)
        list << QVariantMap{{kRingId, QString::number(kept.ringid)},
                            {kUid, kept.uid},
                            {kSince, QString::number(kept.since)},
                            {kUnset, kept.reach == AsideOrUnset}};
    QDir().mkpath(Global::getLocalFolder());
    if (plat::PropertyList::writeFile(filePath(), QVariantMap{{QStringLiteral("list"), list}}))
        return true;
    qWarning().noquote() << "WithdrawalList: cannot write" << kFileName;
    return false;
}
