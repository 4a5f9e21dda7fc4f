/*
 * Holds the message records in memory, merges fetched ones into them and writes the result to
 * disk. A fetch starts in getMsgListCallBack_action and its answer arrives in
 * CMDCallback_data_cmd, which merges, counts, sorts, saves and then runs the stored action.
 * loadByDisk replaces the list instead of merging, so records that were not saved before it are
 * dropped.
 */
#include "account/MsgList.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/RecordValue.h"
#include "core/StateSavers.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>

Q_LOGGING_CATEGORY(lcMsg, "ringclient.messages")

MsgList::MsgList()
{
    // The saver keeps this pointer, which stays valid because instance() never deletes the object.
    StateSavers::setSaver(StateSavers::Store::MsgList, [this] { saveToDisk(); });
}

MsgList* MsgList::instance()
{
    static MsgList* shared = new MsgList;
    return shared;
}

void MsgList::resetForTesting()
{
    if (m_request)
        m_request->cancelConnect();
    m_list.clear();
    m_action.clear();
}

void MsgList::getMsgListCallBack_action(const plat::Action& action)
{
    m_action = action;
    // The pointer is overwritten by the new request next, so the pending one must be cancelled
    // while it can still be reached.
    if (m_request)
        m_request->cancelConnect();
    m_request = CMDs::CMD_get_message_datetime_isCache_hasCache(this, Global::getMessageDate(), false, true);
}

void MsgList::updateMessage_action(const plat::Action& action)
{
    getMsgListCallBack_action(action);
}

QString MsgList::filePath()
{
    return Global::getLocalFolder() + u'/' + kFileName;
}

bool MsgList::saveToDisk()
{
    QDir().mkpath(Global::getLocalFolder());
    // The writer gets a count and a function for the i-th element, so no second list of
    // dictionaries is built here.
    return plat::PropertyList::writeFile(filePath(), m_list.size(),
                                         [this](qsizetype i) { return QVariant(m_list.at(i)->toJson()); });
}

void MsgList::loadByDisk()
{
    m_list.clear();
    const QString path = filePath();
    if (!QFileInfo::exists(path))
        return;
    const QVariant stored = MsgInfo::readStoreFile(path);
    if (stored.typeId() != QMetaType::QVariantList) {
        // Kept aside, so the next save does not overwrite what could not be read.
        qCWarning(lcMsg) << "unreadable message store kept aside";
        plat::AtomicFile::keepAside(path);
        return;
    }
    m_list = MsgInfo::getListJson(stored);
}

void MsgList::merge(const QVariant& list)
{
    QSet<qint32> known;
    known.reserve(m_list.size());
    for (const MsgInfoPtr& info : std::as_const(m_list))
        known.insert(info->mID);
    for (const MsgInfoPtr& info : MsgInfo::getListJson(list)) {
        // A stored message keeps every field, its read mark included.
        if (known.contains(info->mID))
            continue;
        // Added at once, so an id repeated within one reply is skipped too: ids 5, 7, 5 merged
        // into a list that holds 7 append only the first 5.
        known.insert(info->mID);
        m_list.append(info);
    }
}

void MsgList::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    if (cmd != QLatin1String("get_message"))
        return;
    // Only the current request clears the pointer; an answer of an older one leaves isFetching()
    // true for the newer.
    if (request && request == m_request)
        m_request.clear();
    if (request)
        request->deleteLater();

    const QVariantMap reply = data.typeId() == QMetaType::QVariantMap ? data.toMap() : QVariantMap();
    const QVariant body = reply.value(QStringLiteral("data"));
    // An explicit null under "data" ends here, before the list, the date and the action are
    // touched. A reply without "data" gives an invalid value instead and goes on with no fields.
    if (body.typeId() == QMetaType::Nullptr)
        return;
    // A cached reply stands for a failed fetch: merging it again would bring
    // back deleted messages and an old date.
    const bool fresh = request == nullptr || !request->isGetCache();
    // With no fields the merge adds nothing and the date stays, but counting, saving and the
    // action still follow.
    const QVariantMap fields = fresh && body.typeId() == QMetaType::QVariantMap ? body.toMap() : QVariantMap();

    merge(fields.value(QStringLiteral("list")));
    const auto unread = std::count_if(m_list.cbegin(), m_list.cend(), [](const MsgInfoPtr& m) { return !m->hasRead; });
    // The sort is stable and merge appends, so of two messages with the same time the stored one
    // stays ahead of the new one.
    std::stable_sort(m_list.begin(), m_list.end(),
                     [](const MsgInfoPtr& a, const MsgInfoPtr& b) { return a->mDateTime > b->mDateTime; });
    Global::setMessageUnreadCount(int(unread));
    // Written before Global is saved with the new date: in the other order, a stop in between
    // could leave a date on disk without the messages it covers.
    saveToDisk();
    if (const auto next = RecordValue::toText(fields.value(QStringLiteral("time"))))
        Global::setMessageDate(*next);
    Global::saveToDisk();
    m_action();
}
