#pragma once

#include "core/TrackInfo.h"
#include "core/ZetEvent.h"
#include "crbt/CRBTOperation.h"
#include "crbt/SetCrbtInfo.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace plat {
class OperationQueue;
}

class CRBTDelColorRing;
class CRBTGetColorRingList;
class CRBTReplace;
class CRBTSetting;
class CRBTUpload;

// The user's ring-back tones as the server last listed them, the questions
// every ring-back tone screen asks about them, the standard alerts, and the
// operations that change them: one registered operation per name, deletions
// on a queue of their own. The registry, the lists and the flags belong to
// the main thread; the deletion workers post to it.
class CRBTManager : public QObject, public ZetEvent
{
    Q_OBJECT

public:
    static inline const QString kCRBTKeyOperation = QStringLiteral("kCRBTKeyOperation");
    // The operation's state when the event was posted: a handler that runs
    // later (a deletion's event, moved to the main thread) must not read the
    // state the operation has reached since.
    static inline const QString kCRBTKeyState = QStringLiteral("kCRBTKeyState");
    static inline const QString kOperUpload = QStringLiteral("CRBT_OPER_UPLOAD");
    static inline const QString kOperSetting = QStringLiteral("CRBT_OPER_SETTING");
    static inline const QString kOperGetColorRingList = QStringLiteral("CRBT_OPER_GET_COLOR_RING_LIST");
    static inline const QString kOperDelColorRing = QStringLiteral("CRBT_OPER_DEL_COLOR_RING");
    static inline const QString kCRBTName = QStringLiteral("彩铃");

    static constexpr int kTagNotSupport = 900104;
    static constexpr int kTagPersonalFull = 900101;
    static constexpr int kTagDIYFull = 900102;

    using AlertAnswer = std::function<void(const QString& button, int tag)>;

    static CRBTManager* instance();
    ~CRBTManager() override;

    QStringList zetGetEvents() override;
    ZetEventTable zetGetEventCallbacks() override { return {}; }

    const QList<TrackInfoPtr>& colorRingList() const { return m_colorRingList; }
    const QList<TrackInfoPtr>& defaultColorRingList() const { return m_defaultColorRingList; }
    const QList<TrackInfoPtr>& contactColorRingList() const { return m_contactColorRingList; }
    const QList<TrackInfoPtr>& diyColorRingList() const { return m_diyColorRingList; }
    const QList<TrackInfoPtr>& spColorRingList() const { return m_spColorRingList; }
    QList<TrackInfoPtr> colorRingsOfPhone(const QString& number) const { return m_phoneToColorRingDict.value(number); }

    void setColorRingList(const QList<TrackInfoPtr>& list);
    void removeColorRing(const TrackInfoPtr& track);
    // Identifiers are compared as 32-bit values widened with their sign, so
    // a tone beyond 32 bits is never found here.
    TrackInfoPtr colorRingWithTrkID(qint32 trkID) const;
    TrackInfoPtr colorRingOfTelNums(const QStringList& numbers) const;
    TrackInfoPtr defaultColorRing() const;
    bool isColorRingListDirty() const { return m_bColorRingListdirty; }
    void setColorRingListDirty(bool dirty) { m_bColorRingListdirty = dirty; }
    QDateTime colorRingListLastUpdate() const { return m_colorRingListLastUpdate; }
    void setColorRingListLastUpdate(const QDateTime& date) { m_colorRingListLastUpdate = date; }

    bool isPersonalColorRingFull() const;
    bool isContactColorRingFull() const;
    bool isDIYColorRingFull() const;
    bool isContactUserFull(const QList<ABContactPtr>& contacts) const;
    TrackInfoPtr subsetContactRingFromContacts_except(const QList<ABContactPtr>& contacts,
                                                      const TrackInfoPtr& except) const;
    TrackInfoPtr sourceTrackWithSourceID(qint32 sourceID) const;
    // contact null: the default setting.
    bool canContactSetCRBT(const ABContactPtr& contact) const;

    void crbtMgrNotSupportAlert();
    void crbtAlreadySettingDefaultRingAlert();
    void crbtContactsIsFullAlert();
    void crbtCannotSettingVerifyingContactColorRingAlert();
    void crbtCannotSettingVerifyingDefaultColorRingAlert();
    void crbtColorRingFullAlertWithDelegate_tag(const AlertAnswer& delegate, int tag);
    void crbtDIYColorRingFullAlertWithDelegate_tag(const AlertAnswer& delegate, int tag);

    void cancelWithName(const QString& name);
    // Posts the operation's state; safe from a deletion worker.
    void notifyWithOperaiton(const CRBTOperationPtr& operation);

    std::shared_ptr<CRBTUpload> doUpload(const TrackInfoPtr& track);
    std::shared_ptr<CRBTSetting> doSetCRBT(const SetCrbtInfoPtr& info);
    std::shared_ptr<CRBTGetColorRingList> doGetColorRingList(int type);
    std::shared_ptr<CRBTReplace> doReplace_replacedTrk_contacts(const TrackInfoPtr& replaceTrk,
                                                                const TrackInfoPtr& replacedTrk,
                                                                const QList<ABContactPtr>& contacts, bool hasContacts);
    std::shared_ptr<CRBTReplace> doReplaceSetting_replacedTrk_contacts(const TrackInfoPtr& replaceTrk,
                                                                       const TrackInfoPtr& replacedTrk,
                                                                       const QList<ABContactPtr>& contacts,
                                                                       bool hasContacts);
    std::shared_ptr<CRBTDelColorRing> doDelColorRing(const TrackInfoPtr& track);
    std::shared_ptr<CRBTDelColorRing> doDelColorRingContacts(const TrackInfoPtr& track);

    // The operation registered under the name, or null.
    CRBTOperationPtr registeredOperation(const QString& name) const { return m_operations.value(name); }
    // How many deletions are queued or running.
    int pendingDeletions() const { return int(m_deletions.size()); }

    // Marks the list dirty from any thread (the change happens on the main thread).
    void markListDirty();

    // Waits for the deletions, then forgets everything.
    void resetForTesting();

private:
    CRBTManager();
    template <class Op>
    std::shared_ptr<Op> registerAndRun(const std::shared_ptr<Op>& operation);
    std::shared_ptr<CRBTDelColorRing> enqueueDeletion(const TrackInfoPtr& track, bool clearContacts);
    void showOneButtonAlert(const QString& message, int tag, const AlertAnswer& answer);

    std::unique_ptr<plat::OperationQueue> m_operationQueue;
    QHash<QString, CRBTOperationPtr> m_operations;
    QList<std::shared_ptr<CRBTDelColorRing>> m_deletions;
    QList<TrackInfoPtr> m_colorRingList;
    QList<TrackInfoPtr> m_defaultColorRingList;
    QList<TrackInfoPtr> m_contactColorRingList;
    QList<TrackInfoPtr> m_diyColorRingList;
    QList<TrackInfoPtr> m_spColorRingList;
    QHash<QString, QList<TrackInfoPtr>> m_phoneToColorRingDict;
    bool m_bColorRingListdirty = true;
    QDateTime m_colorRingListLastUpdate;
};
