#include "crbt/WithdrawalList.h"

#include "core/Global.h"
#include "core/RecordValue.h"
#include "core/UserManager.h"
#include "core/setUtil.h"
#include "crbt/UploadWithdrawal.h"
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
    for (const QVariant& element : list.toList()) {
        const QVariantMap entry = element.toMap();
        const auto ringid = RecordValue::toInt64(entry.value(kRingId));
        const auto uid = RecordValue::toInt32(entry.value(kUid));
        if (ringid && uid)
            m_list << Kept{*ringid, *uid};
    }
}

void WithdrawalList::watch()
{
    if (std::exchange(m_watching, true))
        return;
    connect(UserManager::instance(), &UserManager::loginEnded, this, [this](bool success) {
        if (success)
            sendAll();
    });
    // Posted, so that the network's new state is known to every reader first.
    plat::NotificationCenter::defaultCenter()->addObserver(
        this, plat::Reachability::kReachabilityChanged, nullptr,
        [this](const plat::Notification&) { plat::MainThread::post(this, [this] { sendAll(); }); });
}

void WithdrawalList::add(qint64 ringid)
{
    const Kept kept{ringid, Global::getCurrentPUID()};
    const bool known = std::any_of(m_list.cbegin(), m_list.cend(),
                                   [&](const Kept& k) { return k.ringid == ringid && k.uid == kept.uid; });
    if (!known) {
        m_list << kept;
        saveToDisk();
    }
    send(kept);
}

void WithdrawalList::sendAll()
{
    if (!Global::isLogined() || !setUtil::canConnectNet())
        return;
    const int uid = Global::getCurrentPUID();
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
    UploadWithdrawal::withdrawRing(kept.ringid, this, [this, kept](bool withdrawn, const QString&) {
        m_sending.remove(kept.ringid);
        const bool again = m_again.remove(kept.ringid);
        if (withdrawn)
            remove(kept);
        else if (again)
            send(kept);
    });
}

void WithdrawalList::remove(const Kept& kept)
{
    const qsizetype before = m_list.size();
    m_list.removeIf([&](const Kept& k) { return k.ringid == kept.ringid && k.uid == kept.uid; });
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
        list << QVariantMap{{kRingId, QString::number(kept.ringid)}, {kUid, kept.uid}};
    QDir().mkpath(Global::getLocalFolder());
    if (plat::PropertyList::writeFile(filePath(), QVariantMap{{QStringLiteral("list"), list}}))
        return true;
    qWarning().noquote() << "WithdrawalList: cannot write" << kFileName;
    return false;
}
