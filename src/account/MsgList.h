#pragma once

#include "account/MsgInfo.h"
#include "core/CMDDelegate.h"
#include "platform/ui/Action.h"

#include <QObject>
#include <QPointer>

class CMDHelper;

// The process-wide list of the server's system messages: fetched with
// get_message, merged by message id (a stored message wins), newest first,
// counted into the unread count of Global and kept in "Message.json".
// Main thread only.
class MsgList : public QObject, public CMDDelegate
{
    Q_OBJECT
public:
    static inline const QString kFileName = QStringLiteral("Message.json");

    static MsgList* instance();

    // Fetches new messages; once they are merged (or the fetch failed), the
    // action runs. A new fetch replaces the action and cancels the pending one.
    void getMsgListCallBack_action(const plat::Action& action);
    void updateMessage_action(const plat::Action& action);

    // The list itself: the message page marks and removes in place.
    QList<MsgInfoPtr>& getMsgList() { return m_list; }

    // Library/VornKepSetup_Caches/Local/Message.json
    static QString filePath();
    bool saveToDisk();
    void loadByDisk();

    // Merges a reply of get_message as the Part's fetch does; other commands are ignored.
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

    bool isFetching() const { return !m_request.isNull(); }
    // Empty list, no action, no request (a fresh process, for tests).
    void resetForTesting();

private:
    MsgList();
    void merge(const QVariant& list);

    QList<MsgInfoPtr> m_list;
    plat::Action m_action;
    QPointer<CMDHelper> m_request;
};
