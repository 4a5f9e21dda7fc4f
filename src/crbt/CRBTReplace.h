#pragma once

#include "core/TrackInfo.h"
#include "crbt/CRBTSetting.h"

#include <QList>

// Deletes a tone (or clears its callers), then sets another in its place
// for the given callers; without a new tone it only deletes or clears.
class CRBTReplace : public CRBTSetting
{
    Q_OBJECT

public:
    CRBTReplace(const TrackInfoPtr& replaceTrk, const TrackInfoPtr& replacedTrk);
    ~CRBTReplace() override;

    TrackInfoPtr replaceTrk() const { return m_replaceTrk; }
    TrackInfoPtr replacedTrk() const { return m_replacedTrk; }
    bool isDelTrk() const { return m_isDelTrk; }
    void setIsDelTrk(bool del) { m_isDelTrk = del; }
    const QList<ABContactPtr>& contacts() const { return m_contacts; }
    bool hasContacts() const { return m_hasContacts; }
    // hasContacts false: the setting is for all callers.
    void setContacts(const QList<ABContactPtr>& contacts, bool hasContacts);

    bool isClearSetting() const override { return !m_replaceTrk; }
    // A deletion alone made room for a setting asked for next: that setting's
    // request, which tells whose flow the deletion is.
    void setMakesRoomFor(const SetCrbtInfoPtr& info) { m_crbtInfo = info; }

    void main() override;
    void cancel() override;
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

protected:
    QString draftToRemove() const override;

private:
    void onRegistrationKnown(int place);
    void sendDeletion();
    void sendReplacement();
    void onDeleteReply(const QVariant& data);

    TrackInfoPtr m_replaceTrk;
    TrackInfoPtr m_replacedTrk;
    bool m_isDelTrk = false;
    QList<ABContactPtr> m_contacts;
    bool m_hasContacts = false;
    QPointer<CMDHelper> m_delCmd;
};
