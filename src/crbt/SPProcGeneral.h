#pragma once

#include "core/TrackInfo.h"
#include "platform/ui/Action.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>

class ABContact;
using ABContactPtr = std::shared_ptr<ABContact>;
class UserSPInfo;

// The carrier processor every ring-back tone action passes: its gates answer
// whether the caller's action may run now, and when it may not, show why or
// start the step that removes the obstacle (verification, wizard, prompts),
// after which the caller's action runs once. It also performs the two
// settings (as the default and for contacts) under the library's limits.
class SPProcGeneral : public QObject, public std::enable_shared_from_this<SPProcGeneral>
{
    Q_OBJECT

public:
    static inline const QString kFlagDIYFull = QStringLiteral("kSPCheckFlagDisplayDIYFullAlert");
    static inline const QString kFlagPersonalFull = QStringLiteral("kSPCheckFlagDisplayPersonalFullAlert");
    static constexpr int kTagOnePlace = 400015;

    // Service modes.
    enum PaymentType { PaymentNone = 0, PaymentDIYFirst = 1, PaymentDIYAndSP = 2, PaymentSPOnly = 3 };

    explicit SPProcGeneral(const std::shared_ptr<UserSPInfo>& spinfo);
    ~SPProcGeneral() override;

    static int paymentTypeOf(const std::shared_ptr<UserSPInfo>& spinfo);
    // The service mode of the logged-in user.
    static int currentPaymentType();

    int paymentType() const { return m_paymentType; }
    int crbtmax() const { return m_crbtmax; }
    int onsetcrbtmax() const { return m_onsetcrbtmax; }
    int setnummax() const { return m_setnummax; }
    int diymax() const { return m_diymax; }
    bool isFinish() const { return m_isFinish; }
    TrackInfoPtr currentTrk() const { return m_currentTrk; }

    // Gates: true when the caller may go on now.
    bool onSetDefault_target_action_context(const TrackInfoPtr& trk, const plat::Action& action, const QVariant& context);
    bool onSetContact_target_action_context(const TrackInfoPtr& trk, const plat::Action& action, const QVariant& context);
    bool onDIYSetDefault_target_action_context(const TrackInfoPtr& trk, const plat::Action& action,
                                               const QVariant& context);
    bool onDIYSetContact_target_action_context(const TrackInfoPtr& trk, const plat::Action& action,
                                               const QVariant& context);
    bool onDIYChangeRingtone_target_action_context(const TrackInfoPtr& trk, const plat::Action& action,
                                                   const QVariant& context);
    virtual bool onDIYOpenSheet_target_action_context(const TrackInfoPtr& trk, const plat::Action& action,
                                                      const QVariant& context);
    bool onSetDIY_target_action_context(const TrackInfoPtr& trk, const plat::Action& action, const QVariant& context);
    bool onPlayRing_target_action_context(const TrackInfoPtr& trk, const plat::Action& action, const QVariant& context);
    bool onDownRing_target_action_context(const TrackInfoPtr& trk, const plat::Action& action, const QVariant& context);
    bool onRestoreRing_action_context(const plat::Action& action, const QVariant& context);
    bool onUpload(const TrackInfoPtr& trk);
    virtual bool onGotoColorRingMgrViewWithTarget_action_context(const plat::Action& action, const QVariant& context);

    // The two settings.
    bool setCRBT(const TrackInfoPtr& trk);
    bool setContactCRBT_contacts(const TrackInfoPtr& trk, const QList<ABContactPtr>& contacts);

    bool isCRBTCellExpand(const TrackInfoPtr& trk) const;
    bool isCRBTCellExpandWhenReplace(const TrackInfoPtr& trk) const;

    // What a prompt or the wizard calls after success.
    void runActionAfterSucc();
    bool userAction();
    bool loopAction();

    // A studio's work has ended: an answer that still reaches the one-place
    // prompt shown for it sends nothing (the prompt itself closes with the
    // interruption that ended the work).
    void workEnded(const TrackInfoPtr& work);

    // Answers the processor's prompts.
    void normAlertView_clickedButtonWithTitle_tag(const QString& title, int tag);

protected:
    void cleanState();
    void storeContinuation(const TrackInfoPtr& trk, const plat::Action& action, const QVariant& context);
    bool loopCheck(const std::function<bool()>& check);
    bool inCRBTCategory() const;
    bool hasTarget() const { return m_action.isValid(); }
    const plat::Action& storedAction() const { return m_action; }
    // The service-opening wizard resuming with actionAfterSucc.
    void openWizard();

    virtual bool PaymentProcess();
    virtual bool DIYPaymentProcess();
    bool checkOpenCRBT();
    bool checkOpenDIY();
    bool DIYOpenSheetProcess();

    bool doSetContactCrbtWithTrk_contacts(const TrackInfoPtr& trk, const QList<ABContactPtr>& contacts);
    bool doSetCrbtWithTrk_contacts_mode(const TrackInfoPtr& trk, const QList<ABContactPtr>& contacts,
                                        bool hasContacts, int mode);
    void doReplaceCrbtOnOneDiyPlaceOnly();

private:
    enum class AfterSucc { User, Loop };
    // What the two settings may do with the tone they were given.
    enum class ToneState {
        Refused,        // an alert said why
        ReadyInLibrary, // an active personal tone: set at once
        NeedsPlace,     // it takes a place in the library: the limits apply
    };

    // Stores the continuation; in the ring-back tone category, runs check as the gate's check.
    bool gateInCRBTCategory(const TrackInfoPtr& trk, const plat::Action& action, const QVariant& context,
                            const std::function<bool()>& check);
    // Refuses a tone that was never uploaded or is not active yet, and puts
    // a catalogue tone's library copy (when there is one) in currentTrk.
    ToneState resolveTone(const TrackInfoPtr& given);
    // True when the libraries have room; otherwise shows the one-place
    // prompt or opens the replace page with its replace type, and is false.
    bool checkCapacity(const std::function<void(int replaceType)>& openReplacePage);

    bool isAlreadyDefault(const TrackInfoPtr& trk) const;
    // Swaps a catalogue tone for the user's library copy when there is one.
    TrackInfoPtr libraryCopyOf(const TrackInfoPtr& trk) const;
    void alert(const QString& message);

    int m_paymentType = PaymentNone;
    int m_crbtmax = 0;
    int m_onsetcrbtmax = 0;
    int m_setnummax = 0;
    int m_diymax = 0;
    std::shared_ptr<UserSPInfo> m_spinfo;

    plat::Action m_action;
    QVariant m_context;
    TrackInfoPtr m_currentTrk;
    QList<ABContactPtr> m_currentContacts;
    bool m_hasContacts = false;
    std::function<bool()> m_loopCheckProcess;
    AfterSucc m_actionAfterSucc = AfterSucc::User;
    bool m_isFinish = false;
    QMap<QString, bool> m_flags;
    QString m_currentFlag;
    // The tone the one-place prompt on screen asks about.
    TrackInfoPtr m_onePlaceTrk;
};
