#pragma once

#include "core/CMDDelegate.h"
#include "core/UserManagerDelegate.h"

#include <QObject>
#include <QPointer>

class CMDHelper;

// Finds the user's mobile number from the SIM's subscriber identity
// ("getphonebyimsi") when the account has no verified number. A reply with
// code 2 names a number to look up in its place: that retry is made once.
class PhoneNumberLookup : public QObject, public CMDDelegate
{
    Q_OBJECT
public:
    // loginReceiver gets the login that follows a binding (the hub).
    explicit PhoneNumberLookup(UserManagerDelegate* loginReceiver, QObject* parent = nullptr);
    ~PhoneNumberLookup() override;

    void doBindPhoneWithImsi();
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

    bool isRunning() const { return !_cmdGetphonebyimsi.isNull(); }

private:
    void send(const QString& imsi, const QString& unikey, int type);

    UserManagerDelegate::Ref m_loginReceiver;
    QPointer<CMDHelper> _cmdGetphonebyimsi;
    bool m_retried = false;
};
