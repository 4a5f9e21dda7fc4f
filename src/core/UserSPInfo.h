/*
 * Holds one carrier reply as plain values: initByJson fills it and the accessors read or replace
 * single fields. UserManager makes a new one for each accepted spinfo reply, puts it in the user
 * record and, when res is 1, passes it to the carrier processor. Setters store what they get, with
 * no range check, no locking and no notice to holders of the object.
 */
#pragma once

#include <QString>
#include <QVariantMap>

// The carrier-service information the server returns for the user. Every
// number starts at 0 and every text absent (null); reading leaves a field
// alone when its key is absent or null.
class UserSPInfo
{
public:
    // Merges into the current values, so start from a new object when old ones must not show
    // through.
    UserSPInfo& initByJson(const QVariantMap& dict);

    // The result code. UserManager checks it in the raw reply before it builds this object.
    int res() const { return m_res; }
    void setRes(int v) { m_res = v; }
    int spcode() const { return m_spcode; }
    void setSpcode(int v) { m_spcode = v; }
    QString areacode() const { return m_areacode; }
    void setAreacode(const QString& v) { m_areacode = v; }
    int checkphonemode() const { return m_checkphonemode; }
    void setCheckphonemode(int v) { m_checkphonemode = v; }
    int isonline() const { return m_isonline; }
    void setIsonline(int v) { m_isonline = v; }
    int isothercrbt() const { return m_isothercrbt; }
    void setIsothercrbt(int v) { m_isothercrbt = v; }
    // This number, the url and the value come from one nested object in the reply; setting one
    // leaves the other two unchanged.
    int openCrbtOption() const { return m_openCrbtOption; }
    void setOpenCrbtOption(int v) { m_openCrbtOption = v; }
    QString openCrbtUrl() const { return m_openCrbtUrl; }
    void setOpenCrbtUrl(const QString& v) { m_openCrbtUrl = v; }
    QString openCrbtValue() const { return m_openCrbtValue; }
    void setOpenCrbtValue(const QString& v) { m_openCrbtValue = v; }
    int crbtmax() const { return m_crbtmax; }
    void setCrbtmax(int v) { m_crbtmax = v; }
    int onsetcrbtmax() const { return m_onsetcrbtmax; }
    void setOnsetcrbtmax(int v) { m_onsetcrbtmax = v; }
    int setnummax() const { return m_setnummax; }
    void setSetnummax(int v) { m_setnummax = v; }
    // An int from the spinfo reply, separate from the isdiy flag that UserManager sets on the user
    // record from the crbt state reply.
    int isdiy() const { return m_isdiy; }
    void setIsdiy(int v) { m_isdiy = v; }
    int openDiyOption() const { return m_openDiyOption; }
    void setOpenDiyOption(int v) { m_openDiyOption = v; }
    QString openDiyUrl() const { return m_openDiyUrl; }
    void setOpenDiyUrl(const QString& v) { m_openDiyUrl = v; }
    QString openDiyValue() const { return m_openDiyValue; }
    void setOpenDiyValue(const QString& v) { m_openDiyValue = v; }
    int diymax() const { return m_diymax; }
    void setDiymax(int v) { m_diymax = v; }
    int isonlinetodiy() const { return m_isonlinetodiy; }
    void setIsonlinetodiy(int v) { m_isonlinetodiy = v; }
    QString openCrbtMessage() const { return m_openCrbtMessage; }
    void setOpenCrbtMessage(const QString& v) { m_openCrbtMessage = v; }
    QString openCrbtMessage2() const { return m_openCrbtMessage2; }
    void setOpenCrbtMessage2(const QString& v) { m_openCrbtMessage2 = v; }
    QString openDiyMessage() const { return m_openDiyMessage; }
    void setOpenDiyMessage(const QString& v) { m_openDiyMessage = v; }

private:
    // 0 is none of the results UserManager accepts, so it can't be mistaken for one.
    int m_res = 0;
    int m_spcode = 0;
    QString m_areacode;
    int m_checkphonemode = 0;
    int m_isonline = 0;
    int m_isothercrbt = 0;
    // Keeps its old number when the route object has no type, although the url and value are
    // overwritten then.
    int m_openCrbtOption = 0;
    QString m_openCrbtUrl;
    QString m_openCrbtValue;
    int m_crbtmax = 0;
    int m_onsetcrbtmax = 0;
    int m_setnummax = 0;
    int m_isdiy = 0;
    int m_openDiyOption = 0;
    QString m_openDiyUrl;
    QString m_openDiyValue;
    int m_diymax = 0;
    int m_isonlinetodiy = 0;
    QString m_openCrbtMessage;
    QString m_openCrbtMessage2;
    QString m_openDiyMessage;
};
