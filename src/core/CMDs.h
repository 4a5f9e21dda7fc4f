/*
 * Declares the app's server commands as static operations that share one pattern: the caller
 * passes a receiver and plain values and gets back a running CMDHelper, or null. The reply does
 * not come through the return value but through the receiver, and with a cached reply this can
 * happen before the operation returns. A receiver must therefore not count on having stored the
 * returned pointer when its callback runs. Where a command offers isCache and hasCache, the first
 * prefers a cached reply and the second gives the request a cache file.
 */
#pragma once

#include <QDateTime>
#include <QString>

// Forward declarations suffice because only pointers appear below. Code that deletes a returned
// request, or calls anything on it, has to include core/CMDHelper.h; deleting through the
// incomplete type would not run the destructor properly.
class CMDDelegate;
class CMDHelper;

// One class operation per server command: each formats the command's
// argument text (a JSON object without blanks, keys in a fixed order, every
// value a JSON string), starts a CMDHelper with the receiver and returns it.
// The caller owns the request. The result is null when the receiver already
// deleted it inside an answer given at once.
class CMDs
{
public:
    // There is no state to hold, so objects of this class cannot be made; the operations are
    // called on the class itself.
    CMDs() = delete;

    // Besides the token, it sends the version, check times, phone number and language, which it
    // gathers itself.
    static CMDHelper* CMD_check_in_token(CMDDelegate* receiver, const QString& token);
    // Differs from the next operation only in how the cache is chosen: by a flag here, by a date
    // there. For equal parameters both use the same cache file.
    static CMDHelper* CMD_get_partlist_superiorid_level_type_childobjtype_sptype_purview_start_records_isCache_hasCache(
        CMDDelegate* receiver, const QString& superiorid, int level, int type, int childobjtype, int sptype,
        int purview, int start, int records, bool isCache, bool hasCache);
    // An invalid refDate means that the cache is preferred. With a valid one, the age of the cache
    // file decides, as described at CMDHelper's refDate call.
    static CMDHelper* CMD_get_partlist_superiorid_level_type_childobjtype_sptype_purview_start_records_refDate_hasCache(
        CMDDelegate* receiver, const QString& superiorid, int level, int type, int childobjtype, int sptype,
        int purview, int start, int records, const QDateTime& refDate, bool hasCache);
    // Takes no hasCache, because this command is given a cache file in every case.
    static CMDHelper* CMD_get_toplist_toptype_objtype_superiorid_start_records_isCache(
        CMDDelegate* receiver, const QString& toptype, const QString& objtype, const QString& superiorid, int start,
        int records, bool isCache);
    // ringid is a 64-bit integer here but a string in get_play, get_listen and get_fileurllist.
    static CMDHelper* CMD_get_ringinfo_ringid_isCache_hasCache(CMDDelegate* receiver, qint64 ringid, bool isCache,
                                                               bool hasCache);
    // The one operation that sends a file and no argument text. url is the full target of the
    // upload, so it is not the address that the other commands are signed for.
    static CMDHelper* CMD_do_upload_url_signature_policy_filePath(CMDDelegate* receiver, const QString& url,
                                                                  const QString& signature, const QString& policy,
                                                                  const QString& filePath);
    static CMDHelper* CMD_get_uploadurl_filename(CMDDelegate* receiver, const QString& filename);
    // objid is left out when empty (an ordinary upload).
    static CMDHelper* CMD_upload_userring_url_backring_title_usetype_objid_introduction_playtime_filesize_type_ispublic_recording(
        CMDDelegate* receiver, const QString& url, qint64 backring, const QString& title, int usetype,
        const QString& objid, const QString& introduction, int playtime, qint64 filesize, int type, int ispublic,
        const QString& recording);
    static CMDHelper* CMD_setting_user_crbt_ringid_type_caller_isdefault_isCache_hasCache(
        CMDDelegate* receiver, qint64 ringid, int type, const QString& caller, int isdefault, bool isCache,
        bool hasCache);
    // Takes type before source; get_fileurllist takes them in the opposite order.
    static CMDHelper* CMD_get_play_ringid_filetype_type_source(CMDDelegate* receiver, const QString& ringid,
                                                               int filetype, int type, int source);
    static CMDHelper* CMD_get_listen_ringid_filetype_type_source(CMDDelegate* receiver, const QString& ringid,
                                                                 int filetype, int type, int source);
    // The size of the logos is fixed inside and cannot be chosen by the caller.
    static CMDHelper* CMD_get_recommend_position_isCache_hasCache(CMDDelegate* receiver, const QString& position,
                                                                  bool isCache, bool hasCache);
    static CMDHelper* CMD_search_content_key_keytype_restype_start_records_isCache_hasCache(
        CMDDelegate* receiver, const QString& key, const QString& keytype, const QString& restype, int start,
        int records, bool isCache, bool hasCache);
    // datetime is not sent: the stored message date is.
    static CMDHelper* CMD_get_message_datetime_isCache_hasCache(CMDDelegate* receiver, const QString& datetime,
                                                                bool isCache, bool hasCache);
    // An empty user, password or token is sent as an empty string, not left out.
    static CMDHelper* CMD_login_type_user_password_token_autoregister(CMDDelegate* receiver, int type,
                                                                      const QString& user, const QString& password,
                                                                      const QString& token, int autoregister);
    // headpic is sent after the POST body and not among the arguments, so it does not influence
    // which cache file is used.
    static CMDHelper* CMD_set_userinfo_istruemobile_nickname_email_mobile_headtype_headpic_picformat_isCache_hasCache(
        CMDDelegate* receiver, int istruemobile, const QString& nickname, const QString& email, const QString& mobile,
        int headtype, const QString& headpic, const QString& picformat, bool isCache, bool hasCache);
    static CMDHelper* CMD_send_vcode_mobile(CMDDelegate* receiver, const QString& mobile);
    // Adds a type to the request; the form above leaves the key out entirely, which is not the
    // same as passing 0.
    static CMDHelper* CMD_send_vcode_mobile_type(CMDDelegate* receiver, const QString& mobile, int type);
    // The device, system and app version and the phone number are added to the content without the
    // caller's doing.
    static CMDHelper* CMD_feedback_content(CMDDelegate* receiver, const QString& content);
    // code: the verification code the user typed, sent after "operating".
    static CMDHelper* CMD_user_binding_info_type_operating(CMDDelegate* receiver, const QString& info,
                                                           const QString& type, int operating, const QString& code);
    static CMDHelper* CMD_get_user_crbt_state(CMDDelegate* receiver);
    // userphone is left out when empty.
    static CMDHelper* CMD_open_crbt_type_pwd_userphone(CMDDelegate* receiver, int type, const QString& pwd,
                                                       const QString& userphone);
    // Also sends whether a default SMS is wanted, read from the stored setting at the time of the
    // call.
    static CMDHelper* CMD_set_user_crbt_caller_callername_ringid_idtype_mode_issyn(
        CMDDelegate* receiver, const QString& caller, const QString& callername, const QString& ringid, int idtype,
        int mode, int issyn);
    // Lists by type alone; the next form adds the caller and a page given by start and records.
    static CMDHelper* CMD_get_crbt_list_type(CMDDelegate* receiver, int type);
    static CMDHelper* CMD_get_crbt_list_type_caller_start_records(CMDDelegate* receiver, int type,
                                                                  const QString& caller, int start, int records);
    static CMDHelper* CMD_del_crbt_setting_ringid_caller_issyn(CMDDelegate* receiver, const QString& ringid,
                                                               const QString& caller, int issyn);
    static CMDHelper* CMD_get_crbt_spinfo(CMDDelegate* receiver);
    static CMDHelper* CMD_record_point_upload_point(CMDDelegate* receiver, const QString& point);
    static CMDHelper* CMD_get_fileurllist_ringid_source_type_downtype(CMDDelegate* receiver, const QString& ringid,
                                                                      int source, int type, int downtype);
    // The carrier and network type are added from the device's current state, so they are not
    // parameters.
    static CMDHelper* CMD_getphonebyimsi_imsi_unikey_type_isbind(CMDDelegate* receiver, const QString& imsi,
                                                                 const QString& unikey, int type, int isbind);
    // Unless width and height are both above zero, neither is sent.
    static CMDHelper* CMD_get_adlist_width_height_isCache(CMDDelegate* receiver, int width, int height,
                                                          bool isCache);
    // Takes the height first and then the width, unlike the operation above.
    static CMDHelper* CMD_act_getlist_logohight_logowide_start_records_isCache_hasCache(
        CMDDelegate* receiver, int logohight, int logowide, int start, int records, bool isCache, bool hasCache);
    // Each search_ value is left out when empty.
    static CMDHelper*
    CMD_act_getworkslist_order_search_relation_search_phone_search_name_search_actid_search_actname_search_status_start_records_isCache_hasCache(
        CMDDelegate* receiver, int order, const QString& search_relation, const QString& search_phone,
        const QString& search_name, const QString& search_actid, const QString& search_actname,
        const QString& search_status, int start, int records, bool isCache, bool hasCache);
    static CMDHelper* CMD_act_info_actid_isCache_hasCache(CMDDelegate* receiver, const QString& actid, bool isCache,
                                                          bool hasCache);
    static CMDHelper* CMD_act_delwork_workid(CMDDelegate* receiver, const QString& workid);
    // This operation and the next do not prefer a cached reply, yet their requests have a cache
    // file.
    static CMDHelper* CMD_get_information_code(CMDDelegate* receiver, const QString& code);
    static CMDHelper* CMD_set_user_spread_phone(CMDDelegate* receiver, const QString& phone);

    // The display name of a hardware model ("iPhone4,1" -> "iPhone 4S").
    static QString deviceModelName(const QString& hardwareModel);
};
