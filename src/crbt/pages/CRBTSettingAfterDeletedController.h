#pragma once

#include "crbt/pages/CRBTReplaceController.h"

// Opened when the carrier's library for the pending tone is full: the user
// picks a tone of that library, which is deleted first (phase 0); then the
// pending tone goes through the carrier processor's setting again (phase 1).
// The replace page's list, rows, choosing and going back; one instance for
// the process, watching the manager only while shown.
class CRBTSettingAfterDeletedController : public CRBTReplaceController
{
    Q_OBJECT
public:
    static constexpr int kTagSubmitted = -7;

    explicit CRBTSettingAfterDeletedController(QObject* parent = nullptr);

    // replaceType: 0 the whole library, 1 the tones set for contacts, 2 the DIY tones.
    void doLoadDataWithReplaceTrk_contacts_replaceType(const TrackInfoPtr& trk, const QList<ABContactPtr>& contacts,
                                                       int replaceType);

    void normAlertView_clickedButtonWithTitle_tag(NormAlertView* alert, const QString& title, int tag) override;

    int phase() const { return m_phase; }

protected:
    void onSetting(const plat::Notification& note) override;

private:
    void deleteChosen(const TrackInfoPtr& chosen);
    void setPending(const TrackInfoPtr& pending);
    void onDeleted(int state, int code, const QString& message, bool clearing, const QVariant& crbtInfo);
    void onSet(int code, const QString& message, int cmdPhase, bool isDefault, bool clearing, const QVariant& crbtInfo);
    void showResultAlert(const QString& message);
    // The notification page the carrier's reply asks for, unless clearing
    // (it then goes back to where the setting began): whether it opened.
    bool openNotification(bool clearing, const QVariant& crbtInfo);

    int m_phase = 0;
};
