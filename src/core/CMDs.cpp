/*
 * Turns server commands into started CMDHelper requests. An operation collects its parameters in
 * an Args, which writes them straight into JSON text, and startHelper passes that text, the
 * command name, the receiver and the cache choice to a new helper. The order of the add calls is
 * the order of the keys. CMDHelper names its reply-cache file from the command and this text, so
 * changing a key, its place or a value's format also selects another cache file. Some values are
 * read from Global, setUtil or DeviceProfile at call time instead of coming from the caller.
 */
#include "core/CMDs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include "core/CMDHelper.h"
#include "core/Global.h"
#include "core/setUtil.h"
#include "platform/DeviceProfile.h"

namespace {

// The argument text: a JSON object without blanks, keys in call order,
// every value a JSON string.
class Args
{
public:
    // Appends one pair and returns the same object so that calls can be chained. The closing brace
    // is left to text(): add("ringid", 5).add("type", 1) leaves {"ringid":"5","type":"1" in the
    // buffer. The key is copied without escaping, so it must hold no quotes or backslashes. A
    // repeated key is not noticed and would appear twice.
    Args& add(const char* key, const QString& value)
    {
        // An empty buffer means that no pair has been written yet, so the first pair opens the
        // object and later ones are set off by a comma.
        m_text += m_text.isEmpty() ? QByteArrayLiteral("{") : QByteArrayLiteral(",");
        m_text += '"';
        m_text += key;
        m_text += "\":";
        // A one-element array gives Qt's escaping of a single JSON string.
        const QByteArray quoted = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Cuts off the array's brackets and keeps the string with its quotes: the value a"b is
        // serialised as ["a\"b"] and leaves "a\"b". An empty value leaves "", so its key is still
        // sent.
        m_text += quoted.mid(1, quoted.size() - 2);
        return *this;
    }
    // Numbers pass through the string overload and go out as quoted decimal text. A 64-bit id such
    // as 5000000000 keeps all its digits.
    Args& add(const char* key, qint64 value) { return add(key, QString::number(value)); }
    Args& add(const char* key, int value) { return add(key, QString::number(value)); }
    // Leaves the key out for a null or empty string. The text "0" is not empty and is sent.
    Args& addIfGiven(const char* key, const QString& value) { return value.isEmpty() ? *this : add(key, value); }
    // Adds the closing brace to a copy, so the buffer stays as it was and text() can be called
    // again. Without a pair there is no opening brace either, which is why {} is a case of its
    // own.
    QString text() const { return m_text.isEmpty() ? QStringLiteral("{}") : QString::fromUtf8(m_text + '}'); }

private:
    // UTF-8 text that lacks its closing brace; empty until the first pair is added.
    QByteArray m_text;
};

// A new request, started by call; null when it already ended and was
// deleted inside the call (a reply from the cache answers at once).
template <typename Call>
CMDHelper* startHelper(Call call)
{
    // Created without a parent, so no parent object deletes it; the caller of the operation takes
    // it over.
    auto* helper = new CMDHelper;
    // The guard must exist before call runs, because the receiver may delete the helper in there.
    // QPointer then turns null, while the raw helper pointer would dangle and must not be used
    // after the call.
    QPointer<CMDHelper> alive(helper);
    call(helper);
    // Null only if the helper has really been destroyed. After deleteLater() it still exists until
    // the event loop runs, so the result can be a request that is about to go; an owner that
    // stores it should do so in a QPointer.
    return alive.data();
}

// The common path for commands whose input is the argument text alone. The lambda may capture by
// reference because startHelper runs it before returning.
CMDHelper* startCmd(CMDDelegate* receiver, const char* cmd, const Args& args, bool isCache, bool hasCache)
{
    return startHelper([&](CMDHelper* helper) {
        helper->Call_args_delegate_isCache_hasCache(QString::fromLatin1(cmd), args.text(), receiver, isCache, hasCache);
    });
}

} // namespace

// Looks the model up by exact match, so a model that is not in the table comes back unchanged:
// "iPhone4,1" gives "iPhone 4S", while "iPhone5,1" stays "iPhone5,1". The feedback command sends
// this name.
QString CMDs::deviceModelName(const QString& hardwareModel)
{
    // Built once, on the first call, and only read afterwards. Both simulator architectures share
    // one name.
    static const QHash<QString, QString> names = {
        {QStringLiteral("iPhone1,1"), QStringLiteral("iPhone 1G")},
        {QStringLiteral("iPhone1,2"), QStringLiteral("iPhone 3G")},
        {QStringLiteral("iPhone2,1"), QStringLiteral("iPhone 3GS")},
        {QStringLiteral("iPhone3,1"), QStringLiteral("iPhone 4")},
        {QStringLiteral("iPhone4,1"), QStringLiteral("iPhone 4S")},
        {QStringLiteral("iPhone5,2"), QStringLiteral("iPhone 5")},
        {QStringLiteral("iPod1,1"), QStringLiteral("iPod1")},
        {QStringLiteral("iPod2,1"), QStringLiteral("iPod2")},
        {QStringLiteral("iPod3,1"), QStringLiteral("iPod3")},
        {QStringLiteral("iPod4,1"), QStringLiteral("iPod4")},
        {QStringLiteral("iPad1,1"), QStringLiteral("iPad1")},
        {QStringLiteral("iPad2,1"), QStringLiteral("iPad2")},
        {QStringLiteral("iPad3,1"), QStringLiteral("iPad3")},
        {QStringLiteral("iPad4,1"), QStringLiteral("iPad4")},
        {QStringLiteral("i386"), QStringLiteral("iPhone Simulator")},
        {QStringLiteral("x86_64"), QStringLiteral("iPhone Simulator")},
    };
    // The key doubles as the default value, so a new device is reported by its raw model until a
    // row is added for it.
    return names.value(hardwareModel, hardwareModel);
}

// Reports the app version, token and check times. The arguments mix caller input with values read
// from Global at the moment of the call, so two calls with the same token can send different
// texts. No reply-cache file is used.
CMDHelper* CMDs::CMD_check_in_token(CMDDelegate* receiver, const QString& token)
{
    // Read before saveCheckDate and not read again, so when no earlier check is stored this
    // request sends "" as time2, whatever the save does.
    QString time2 = Global::getLastCheckData(true);
    if (time2.isEmpty())
        Global::saveCheckDate(QString());
    const Args args = Args()
                          .add("ver", Global::version())
                          .add("token", token)
                          .add("time1", Global::getCurrentTime())
                          .add("time2", time2)
                          .add("mobile", Global::getValueOnUserDefaultKeyWith(QStringLiteral("SBFormattedPhoneNumber"))
                                             .toString())
                          .add("sysinfo", Global::getPreferredLanguage());
    return startCmd(receiver, "check_in", args, false, false);
}

// Builds the get_partlist text for both overloads below. Sharing it keeps their keys and order
// identical, so the same parameters lead to the same cache file whichever overload is used. start
// and records are part of the text, so different pages have different cache files.
static Args partlistArgs(const QString& superiorid, int level, int type, int childobjtype, int sptype, int purview,
                         int start, int records)
{
    return Args()
        .add("superiorid", superiorid)
        .add("level", level)
        .add("type", type)
        .add("childobjtype", childobjtype)
        .add("sptype", sptype)
        .add("purview", purview)
        .add("start", start)
        .add("records", records)
        .add("version", QStringLiteral("3"));
}

// Here the caller decides directly, through isCache, whether a cached reply is preferred to the
// network.
CMDHelper* CMDs::CMD_get_partlist_superiorid_level_type_childobjtype_sptype_purview_start_records_isCache_hasCache(
    CMDDelegate* receiver, const QString& superiorid, int level, int type, int childobjtype, int sptype, int purview,
    int start, int records, bool isCache, bool hasCache)
{
    return startCmd(receiver, "get_partlist",
                   partlistArgs(superiorid, level, type, childobjtype, sptype, purview, start, records), isCache,
                   hasCache);
}

// Leaves the choice between cache and network to CMDHelper, which compares refDate with the cache
// file's modification time. It calls startHelper itself because startCmd only carries the isCache
// form.
CMDHelper* CMDs::CMD_get_partlist_superiorid_level_type_childobjtype_sptype_purview_start_records_refDate_hasCache(
    CMDDelegate* receiver, const QString& superiorid, int level, int type, int childobjtype, int sptype, int purview,
    int start, int records, const QDateTime& refDate, bool hasCache)
{
    const Args args = partlistArgs(superiorid, level, type, childobjtype, sptype, purview, start, records);
    return startHelper([&](CMDHelper* helper) {
        helper->Call_args_delegate_refDate_hasCache(QStringLiteral("get_partlist"), args.text(), receiver, refDate,
                                                    hasCache);
    });
}

// hasCache is fixed at true, so the request has a cache file in either case; isCache only says
// whether that file is preferred. The two types and the superior id are strings here, unlike the
// integer types of get_partlist.
CMDHelper* CMDs::CMD_get_toplist_toptype_objtype_superiorid_start_records_isCache(
    CMDDelegate* receiver, const QString& toptype, const QString& objtype, const QString& superiorid, int start,
    int records, bool isCache)
{
    const Args args = Args()
                          .add("toptype", toptype)
                          .add("objtype", objtype)
                          .add("superiorid", superiorid)
                          .add("start", start)
                          .add("records", records);
    return startCmd(receiver, "get_toplist", args, isCache, true);
}

CMDHelper* CMDs::CMD_get_ringinfo_ringid_isCache_hasCache(CMDDelegate* receiver, qint64 ringid, bool isCache,
                                                          bool hasCache)
{
    return startCmd(receiver, "get_ringinfo", Args().add("ringid", ringid), isCache, hasCache);
}

// Builds no argument text: the address, signature, policy and file path go to the helper as they
// are, and it forms the multipart body from them. "do_upload" serves as the command name of the
// request.
CMDHelper* CMDs::CMD_do_upload_url_signature_policy_filePath(CMDDelegate* receiver, const QString& url,
                                                             const QString& signature, const QString& policy,
                                                             const QString& filePath)
{
    return startHelper([&](CMDHelper* helper) {
        helper->CallOnPostWithUrl_delegate_url_signature_policy_filePath(QStringLiteral("do_upload"), receiver, url,
                                                                         signature, policy, filePath);
    });
}

// Asks for the upload address of a file name, with neither a cache file nor a preference for one.
CMDHelper* CMDs::CMD_get_uploadurl_filename(CMDDelegate* receiver, const QString& filename)
{
    return startCmd(receiver, "get_uploadurl", Args().add("filename", filename), false, false);
}

// Keys follow the parameter order. With an empty objid that key disappears and its neighbours
// close up, as in "usetype":"1","introduction":"...". The other values are sent even when they are
// empty or zero; backring 0 goes out as "0".
CMDHelper*
CMDs::CMD_upload_userring_url_backring_title_usetype_objid_introduction_playtime_filesize_type_ispublic_recording(
    CMDDelegate* receiver, const QString& url, qint64 backring, const QString& title, int usetype,
    const QString& objid, const QString& introduction, int playtime, qint64 filesize, int type, int ispublic,
    const QString& recording)
{
    const Args args = Args()
                          .add("url", url)
                          .add("backring", backring)
                          .add("title", title)
                          .add("usetype", usetype)
                          .addIfGiven("objid", objid)
                          .add("introduction", introduction)
                          .add("playtime", playtime)
                          .add("filesize", filesize)
                          .add("type", type)
                          .add("ispublic", ispublic)
                          .add("recording", recording);
    return startCmd(receiver, "upload_userring", args, false, false);
}

CMDHelper* CMDs::CMD_setting_user_crbt_ringid_type_caller_isdefault_isCache_hasCache(
    CMDDelegate* receiver, qint64 ringid, int type, const QString& caller, int isdefault, bool isCache, bool hasCache)
{
    const Args args = Args().add("ringid", ringid).add("type", type).add("caller", caller).add("isdefault", isdefault);
    return startCmd(receiver, "setting_user_crbt", args, isCache, hasCache);
}

// Argument text shared by get_play and get_listen, which differ only in the command name. For
// "12", 1, 2, 3 it is {"ringid":"12","filetype":"1","type":"2","source":"3"}.
static Args playArgs(const QString& ringid, int filetype, int type, int source)
{
    return Args().add("ringid", ringid).add("filetype", filetype).add("type", type).add("source", source);
}

CMDHelper* CMDs::CMD_get_play_ringid_filetype_type_source(CMDDelegate* receiver, const QString& ringid, int filetype,
                                                          int type, int source)
{
    return startCmd(receiver, "get_play", playArgs(ringid, filetype, type, source), false, false);
}

CMDHelper* CMDs::CMD_get_listen_ringid_filetype_type_source(CMDDelegate* receiver, const QString& ringid,
                                                            int filetype, int type, int source)
{
    return startCmd(receiver, "get_listen", playArgs(ringid, filetype, type, source), false, false);
}

// The logo size is fixed at 320 by 130 and is not the caller's choice. The size keys are spelled
// differently in get_recommend, get_adlist and act_getlist, so they cannot be copied from one
// command to another.
CMDHelper* CMDs::CMD_get_recommend_position_isCache_hasCache(CMDDelegate* receiver, const QString& position,
                                                             bool isCache, bool hasCache)
{
    const Args args = Args()
                          .add("position", position)
                          .add("logowidth", QStringLiteral("320"))
                          .add("logohigh", QStringLiteral("130"));
    return startCmd(receiver, "get_recommend", args, isCache, hasCache);
}

// The search key and both type filters are sent even when empty, unlike the search_ values of
// act_getworkslist, which are then left out.
CMDHelper* CMDs::CMD_search_content_key_keytype_restype_start_records_isCache_hasCache(
    CMDDelegate* receiver, const QString& key, const QString& keytype, const QString& restype, int start, int records,
    bool isCache, bool hasCache)
{
    const Args args = Args()
                          .add("key", key)
                          .add("keytype", keytype)
                          .add("restype", restype)
                          .add("start", start)
                          .add("records", records);
    return startCmd(receiver, "search_content", args, isCache, hasCache);
}

// The stored message date and the current user id are part of the argument text, so a change of
// either leads to another cache file. A reply cached for one user id is therefore not found under
// another.
CMDHelper* CMDs::CMD_get_message_datetime_isCache_hasCache(CMDDelegate* receiver, const QString& datetime,
                                                           bool isCache, bool hasCache)
{
    Q_UNUSED(datetime)
    const Args args = Args()
                          .add("datetime", Global::getMessageDate())
                          .add("objtype", QStringLiteral("2"))
                          .add("objid", Global::getCurrentPUID());
    return startCmd(receiver, "get_message", args, isCache, hasCache);
}

// user, password and token are all sent as given, and an unused one appears as "" instead of being
// dropped. The request has no reply-cache file.
CMDHelper* CMDs::CMD_login_type_user_password_token_autoregister(CMDDelegate* receiver, int type, const QString& user,
                                                                 const QString& password, const QString& token,
                                                                 int autoregister)
{
    const Args args = Args()
                          .add("type", type)
                          .add("user", user)
                          .add("password", password)
                          .add("token", token)
                          .add("autoregister", autoregister)
                          .add("version", QStringLiteral("3"));
    return startCmd(receiver, "login", args, false, false);
}

// The picture travels outside the JSON text, as base data that the helper puts after the POST
// body. It therefore plays no part in naming the cache file: two calls that differ only in headpic
// share one.
CMDHelper*
CMDs::CMD_set_userinfo_istruemobile_nickname_email_mobile_headtype_headpic_picformat_isCache_hasCache(
    CMDDelegate* receiver, int istruemobile, const QString& nickname, const QString& email, const QString& mobile,
    int headtype, const QString& headpic, const QString& picformat, bool isCache, bool hasCache)
{
    const Args args = Args()
                          .add("istruemobile", istruemobile)
                          .add("nickname", nickname)
                          .add("email", email)
                          .add("mobile", mobile)
                          .add("headtype", headtype)
                          .add("picformat", picformat);
    return startHelper([&](CMDHelper* helper) {
        helper->Call_args_delegate_baseData_isCache_hasCache(QStringLiteral("set_userinfo"), args.text(), receiver,
                                                             headpic, isCache, hasCache);
    });
}

// Sends no type key at all, which is a different text from the overload below called with type 0,
// where "type":"0" is present.
CMDHelper* CMDs::CMD_send_vcode_mobile(CMDDelegate* receiver, const QString& mobile)
{
    return startCmd(receiver, "send_vcode", Args().add("mobile", mobile), false, false);
}

CMDHelper* CMDs::CMD_send_vcode_mobile_type(CMDDelegate* receiver, const QString& mobile, int type)
{
    return startCmd(receiver, "send_vcode", Args().add("mobile", mobile).add("type", type), false, false);
}

CMDHelper* CMDs::CMD_feedback_content(CMDDelegate* receiver, const QString& content)
{
    // The four values are filled in by one arg() call, so a percent sign inside one of them is not
    // taken for a place marker. Version 2.0 on system 6.1 with hardware model "iPhone4,1" and an
    // empty phone number gives "2.0|6.1|iPhone 4S|"; the last bar stays, so the number of fields
    // is constant.
    const QString ver = QStringLiteral("%1|%2|%3|%4")
                            .arg(Global::version(), plat::DeviceProfile::systemVersion(),
                                 deviceModelName(plat::DeviceProfile::hardwareModel()), Global::getPhoneNumber());
    return startCmd(receiver, "feedback", Args().add("content", content).add("ver", ver), false, false);
}

// type is a string here, though many other commands take it as an integer. An empty code is still
// sent as "".
CMDHelper* CMDs::CMD_user_binding_info_type_operating(CMDDelegate* receiver, const QString& info, const QString& type,
                                                      int operating, const QString& code)
{
    const Args args = Args().add("info", info).add("type", type).add("operating", operating).add("code", code);
    return startCmd(receiver, "user_binding", args, false, false);
}

// Has no parameters, so the argument text is {}.
CMDHelper* CMDs::CMD_get_user_crbt_state(CMDDelegate* receiver)
{
    return startCmd(receiver, "get_user_crbt_state", Args(), false, false);
}

// With type 1, pwd "p" and no userphone the text is {"type":"1","pwd":"p","version":"3"}; the
// userphone key is absent, not empty.
CMDHelper* CMDs::CMD_open_crbt_type_pwd_userphone(CMDDelegate* receiver, int type, const QString& pwd,
                                                  const QString& userphone)
{
    const Args args = Args()
                          .add("type", type)
                          .add("pwd", pwd)
                          .addIfGiven("userphone", userphone)
                          .add("version", QStringLiteral("3"));
    return startCmd(receiver, "open_crbt", args, false, false);
}

// issms is not a parameter: it is taken from the stored setting when the call is made and sent as
// "1" or "0". A changed setting affects only requests started afterwards.
CMDHelper* CMDs::CMD_set_user_crbt_caller_callername_ringid_idtype_mode_issyn(CMDDelegate* receiver,
                                                                             const QString& caller,
                                                                             const QString& callername,
                                                                             const QString& ringid, int idtype,
                                                                             int mode, int issyn)
{
    const Args args = Args()
                          .add("caller", caller)
                          .add("callername", callername)
                          .add("ringid", ringid)
                          .add("idtype", idtype)
                          .add("mode", mode)
                          .add("issyn", issyn)
                          .add("issms", Global::getSendDefaultSMS() ? 1 : 0);
    return startCmd(receiver, "set_user_crbt", args, false, false);
}

CMDHelper* CMDs::CMD_get_crbt_list_type(CMDDelegate* receiver, int type)
{
    return startCmd(receiver, "get_crbt_list", Args().add("type", type), false, false);
}

// Same command as the overload above, with a caller and a page added. The text puts caller before
// type, although the parameters come the other way round.
CMDHelper* CMDs::CMD_get_crbt_list_type_caller_start_records(CMDDelegate* receiver, int type, const QString& caller,
                                                             int start, int records)
{
    const Args args = Args().add("caller", caller).add("type", type).add("start", start).add("records", records);
    return startCmd(receiver, "get_crbt_list", args, false, false);
}

CMDHelper* CMDs::CMD_del_crbt_setting_ringid_caller_issyn(CMDDelegate* receiver, const QString& ringid,
                                                          const QString& caller, int issyn)
{
    const Args args = Args().add("ringid", ringid).add("caller", caller).add("issyn", issyn);
    return startCmd(receiver, "del_crbt_setting", args, false, false);
}

CMDHelper* CMDs::CMD_get_crbt_spinfo(CMDDelegate* receiver)
{
    return startCmd(receiver, "get_crbt_spinfo", Args(), false, false);
}

// machine is the plain device model, not the display name from deviceModelName that feedback
// sends.
CMDHelper* CMDs::CMD_record_point_upload_point(CMDDelegate* receiver, const QString& point)
{
    const Args args =
        Args().add("machine", plat::DeviceProfile::model()).add("ver", Global::version()).add("point", point);
    return startCmd(receiver, "record_point_upload", args, false, false);
}

// Mind the parameter order: source comes before type here, but after it in get_play and
// get_listen. Both are integers, so swapped arguments compile without complaint.
CMDHelper* CMDs::CMD_get_fileurllist_ringid_source_type_downtype(CMDDelegate* receiver, const QString& ringid,
                                                                 int source, int type, int downtype)
{
    const Args args =
        Args().add("ringid", ringid).add("source", source).add("type", type).add("downtype", downtype);
    return startCmd(receiver, "get_fileurllist", args, false, false);
}

CMDHelper* CMDs::CMD_getphonebyimsi_imsi_unikey_type_isbind(CMDDelegate* receiver, const QString& imsi,
                                                            const QString& unikey, int type, int isbind)
{
    // Translates the carrier number into the server's numbering. The two do not run in parallel: 0
    // becomes 1, 2 stays 2 and 1 becomes 3. Any other carrier is sent as 0.
    int sptype = 0;
    switch (Global::getCarrier()) {
    case 0: sptype = 1; break;
    case 2: sptype = 2; break;
    case 1: sptype = 3; break;
    default: sptype = 0; break;
    }
    const Args args = Args()
                          .add("imsi", imsi)
                          .add("unikey", unikey)
                          .add("type", type)
                          .add("isbind", isbind)
                          .add("version", QStringLiteral("3"))
                          .add("nettype", setUtil::isOnly3G() ? 0 : 1)
                          .add("sptype", sptype);
    return startCmd(receiver, "getphonebyimsi", args, false, false);
}

// The size is sent only when both sides are positive. A call with 320 and 0 drops both keys and
// sends {}, so the server never gets half a size.
CMDHelper* CMDs::CMD_get_adlist_width_height_isCache(CMDDelegate* receiver, int width, int height, bool isCache)
{
    Args args;
    if (width > 0 && height > 0)
        args.add("wide", width).add("high", height);
    return startCmd(receiver, "get_adlist", args, isCache, false);
}

// Height comes before width in the parameters and in the text, the reverse of get_adlist; both are
// integers, so the compiler does not catch a swap.
CMDHelper* CMDs::CMD_act_getlist_logohight_logowide_start_records_isCache_hasCache(CMDDelegate* receiver,
                                                                                 int logohight, int logowide,
                                                                                 int start, int records,
                                                                                 bool isCache, bool hasCache)
{
    const Args args = Args()
                          .add("logohight", logohight)
                          .add("logowide", logowide)
                          .add("start", start)
                          .add("records", records);
    return startCmd(receiver, "act_getlist", args, isCache, hasCache);
}

// order, start and records are fixed parts of the text, and a search_ value joins it only when it
// is not empty. With order 0, search_name "a", start 0 and records 20 the text is
// {"order":"0","search_name":"a","start":"0","records":"20"}. The cache file thus depends on the
// filters in use.
CMDHelper*
CMDs::CMD_act_getworkslist_order_search_relation_search_phone_search_name_search_actid_search_actname_search_status_start_records_isCache_hasCache(
    CMDDelegate* receiver, int order, const QString& search_relation, const QString& search_phone,
    const QString& search_name, const QString& search_actid, const QString& search_actname,
    const QString& search_status, int start, int records, bool isCache, bool hasCache)
{
    const Args args = Args()
                          .add("order", order)
                          .addIfGiven("search_relation", search_relation)
                          .addIfGiven("search_phone", search_phone)
                          .addIfGiven("search_name", search_name)
                          .addIfGiven("search_actid", search_actid)
                          .addIfGiven("search_actname", search_actname)
                          .addIfGiven("search_status", search_status)
                          .add("start", start)
                          .add("records", records);
    return startCmd(receiver, "act_getworkslist", args, isCache, hasCache);
}

CMDHelper* CMDs::CMD_act_info_actid_isCache_hasCache(CMDDelegate* receiver, const QString& actid, bool isCache,
                                                     bool hasCache)
{
    return startCmd(receiver, "act_info", Args().add("actid", actid), isCache, hasCache);
}

CMDHelper* CMDs::CMD_act_delwork_workid(CMDDelegate* receiver, const QString& workid)
{
    return startCmd(receiver, "act_delwork", Args().add("workid", workid), false, false);
}

// Has a cache file but does not prefer it to the network; the caller cannot change either choice.
// set_user_spread below uses the same pair of flags.
CMDHelper* CMDs::CMD_get_information_code(CMDDelegate* receiver, const QString& code)
{
    return startCmd(receiver, "get_information", Args().add("code", code), false, true);
}

CMDHelper* CMDs::CMD_set_user_spread_phone(CMDDelegate* receiver, const QString& phone)
{
    return startCmd(receiver, "set_user_spread", Args().add("phone", phone), false, true);
}
