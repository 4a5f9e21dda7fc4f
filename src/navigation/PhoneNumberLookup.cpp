/*
 * Fetches a phone number by request and writes it into the shared UserInfo, or copies the one
 * Global already holds. doBindPhoneWithImsi picks between the two; a request's answer arrives at
 * CMDCallback_data_cmd, which repeats it with the number it was given or stores the result. send
 * keeps one tracked request at a time, and the destructor cancels it.
 */
#include "navigation/PhoneNumberLookup.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/UserInfo.h"
#include "core/UserManager.h"

namespace {

// The reply's "data"."phone" when the reply has the code and a number.
QString phoneOf(const QVariant& reply, int code)
{
    const QVariantMap map = reply.toMap();
    if (map.value(QStringLiteral("code")).toInt() != code)
        return {};
    const QVariant data = map.value(QStringLiteral("data"));
    if (data.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariant phone = data.toMap().value(QStringLiteral("phone"));
    return phone.typeId() == QMetaType::QString ? phone.toString() : QString();
}

} // namespace

PhoneNumberLookup::PhoneNumberLookup(UserManagerDelegate* loginReceiver, QObject* parent)
    : QObject(parent)
    , m_loginReceiver(loginReceiver)
{
}

PhoneNumberLookup::~PhoneNumberLookup()
{
    if (CMDHelper* request = _cmdGetphonebyimsi.data())
        request->cancelConnect();
}

void PhoneNumberLookup::doBindPhoneWithImsi()
{
    // Each new request allows the retry again. In the other case the local number fills only an
    // empty mobile, so a number already on the account is kept.
    if (Global::hasGetTelphoneNumber()) {
        m_retried = false;
        send(Global::getDeviceIMSI(), QString(), 0);
        return;
    }
    const std::shared_ptr<UserInfo> user = Global::getUserInfo();
    const QString own = Global::getPhoneNumber();
    if (user && user->mobile().isEmpty() && !own.isEmpty())
        user->setMobile(own);
}

void PhoneNumberLookup::send(const QString& imsi, const QString& unikey, int type)
{
    if (CMDHelper* running = _cmdGetphonebyimsi.data())
        running->cancelConnect();
    _cmdGetphonebyimsi = CMDs::CMD_getphonebyimsi_imsi_unikey_type_isbind(this, imsi, unikey, type, 1);
}

void PhoneNumberLookup::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    if (cmd != QStringLiteral("getphonebyimsi"))
        return;
    // Cleared before the retry below, or send would cancel the request that has just answered. A
    // request other than the tracked one leaves the pointer alone.
    if (request == _cmdGetphonebyimsi)
        _cmdGetphonebyimsi.clear();
    if (request)
        request->deleteLater();

    const QString retryPhone = phoneOf(data, 2);
    if (!retryPhone.isEmpty()) {
        // Once only: a second code 2 would otherwise ask for ever.
        if (!m_retried) {
            m_retried = true;
            // The number takes the place of both the identity and the key, with type 1 where the
            // first request had type 0.
            send(retryPhone, retryPhone, 1);
        }
        return;
    }
    const QString phone = phoneOf(data, 1);
    const std::shared_ptr<UserInfo> user = Global::getUserInfo();
    if (phone.isEmpty() || !user)
        return;
    user->setMobile(phone);
    const QVariant bindcode = data.toMap().value(QStringLiteral("data")).toMap().value(QStringLiteral("bindcode"));
    // Compared as text, so a bindcode of 1 matches whether it came as a number or a string.
    if (bindcode.toString() == QStringLiteral("1"))
        UserManager::instance()->doLogin(m_loginReceiver.get());
}
