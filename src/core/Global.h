/*
 * Gathers what pages share behind one class of static operations: login data, message counts,
 * setup choices, change flags, and helpers for device, paths, time and text. There is no object to
 * pass around, so pages exchange values by setting them here and reading them later. Values live
 * in two separate stores: the in-memory state, which goes with the disk pair saveToDisk() and
 * loadByDisk(), and the user defaults, reached by key through their own getter and setter. The
 * string constants are keys of the second store, apart from kGlobalFileName, which names a file.
 */
#pragma once

#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>
#include <memory>

// Names are enough here because the declarations use these types only through pointers. Source
// that calls into a UserInfo or a label must include the full type itself.
class QLabel;
class QWidget;
class UserInfo;

// Process-wide state and the device, path and platform services every page
// uses. Class operations only; main thread unless said otherwise.
class Global
{
public:
    // Makes creating an object a compile error, so state added to this class has to be static.
    Global() = delete;

    // User-defaults keys of the program.
    static inline const QString kCheckinSuccessedKey = QStringLiteral("CheckinSuccessed_vornKep");
    // Changing the text of a key leaves the value stored under the old text unreachable, and the
    // setting then reads as absent. The constants are inline, so many sources can include them
    // without duplicate definitions. They are constructed at start-up, so another static
    // initialiser may use them only below the include of this header.
    static inline const QString kCheckinTerminateKey = QStringLiteral("checkin_terminate");
    static inline const QString kMsgSucessTimeKey = QStringLiteral("msgSucessTime");
    static inline const QString kLastCurVersionKey = QStringLiteral("_last_cur_version");
    static inline const QString kUUIDKey = QStringLiteral("ChimLor_UUID_VAL");
    static inline const QString kPushTokenKey = QStringLiteral("chimlorup_token");
    static inline const QString kUrlKey = QStringLiteral("url");
    static inline const QString kSourceAppIdKey = QStringLiteral("source_app_id");
    static inline const QString kBackUrlKey = QStringLiteral("backurl");
    static inline const QString kInstallDayKey = QStringLiteral("InstallDay");
    static inline const QString kShowHelpViewKey = QStringLiteral("doShowHelpView_t1");
    static inline const QString kMaxTidKey = QStringLiteral("MAX_TID");
    static inline const QString kMarketingDayKey = QStringLiteral("mkt_day_key");
    static inline const QString kMarketingDailyMaxKey = QStringLiteral("eday_max");
    static inline const QString kSinaUserNameKey = QStringLiteral("sina_username");
    static inline const QString kSinaAuthDataKey = QStringLiteral("authData");
    static inline const QString kSinaScreenNameKey = QStringLiteral("screen_name");
    static inline const QString kFormattedPhoneNumberKey = QStringLiteral("SBFormattedPhoneNumber");
    // Apple's systems keep the user's ordered language preferences under this key, so its spelling
    // is fixed by the platform.
    static inline const QString kAppleLanguagesKey = QStringLiteral("AppleLanguages");
    // The state file in getLocalFolder().
    static inline const QString kGlobalFileName = QStringLiteral("Global.json");

    // --- user and login
    static std::shared_ptr<UserInfo> getUserInfo();
    // User data travels as a shared_ptr. A pointer taken from getUserInfo() keeps its object alive
    // even after another user is set, so ask again instead of holding it as the current user. The
    // type also allows null, so test before dereferencing.
    static void setUserInfo(const std::shared_ptr<UserInfo>& user);
    static void setUserInfoKeepSp(const std::shared_ptr<UserInfo>& user);
    static int getCurrentPUID();
    static bool isLogined();
    static void setLogined(bool logined);

    // --- credentials
    static void setLogin_puid_pwd_rem(const QString& name, const QString& userId, const QString& password, bool remember);
    // setLogin_puid_pwd_rem() takes three adjacent strings in the order name, user id, password. A
    // swapped pair still compiles.
    static QString loginName();
    static QString pUid();
    static QString getPUIDWithCheckIn();
    static QString password();
    static bool remLogin();
    static void setPUID(const QString& userId);

    // --- messages
    static void setMessageUnreadCount(int count);
    static int getMessageUnreadCount();
    static void setMessageDate(const QString& date);
    static void setMessageDatePublic(const QString& date);
    static QString getMessageDate();
    static QString getMessageDatePublic();
    static void setMsgCount(int count);
    static int msgCount();

    // --- check-in marks and the feature guide
    static void saveCheckinSuccessed();
    static bool isCheckinSuccessed();
    static void saveCheckDate(const QString& date);
    static QString getLastCheckData(bool terminate);
    static bool hasShowNewFeatures();

    // --- setup category and setting flows
    static void setSetupCategory(int category);
    static int getCurrentSetupCategory();
    static QString getCurrentSetupCategoryName();
    static QString getCurrentSetupCategoryValOnFail(bool fail);
    static void saveSetupCategory();
    static void resumeSetupCategory();
    static void setPreSetupCategory(int category);
    static int getPreSetupCategory();
    // This takes a bool while setRingtoneSetState() takes an int, and C++ converts silently
    // between them: a 2 passed here arrives as true, and a true passed there arrives as 1.
    static void setEditRingtoneState(bool on);
    static bool isEditRingtoneState();
    static void setSelRecoID(int recordId);
    static int getSelRecoID();
    static void setRingtoneSetState(int state);
    static int getRingtoneSetState();
    static void setSendDefaultSMS(bool on);
    static bool getSendDefaultSMS();

    // --- temporary arguments handed from one page to a later one
    static void SetTmpArgs(const QVariant& args);
    // One QVariant with no key or addressee, so several values have to be packed together, for
    // example in a QVariantMap. Both pages must agree on the type: text such as "abc" read with
    // toInt() gives 0, not an error.
    static QVariant getTmpArgs();

    // --- change flags
    static void setFlagWithCRBTSetChanged(bool on);
    // A bool records that something changed, not what or how often: two changes before the next
    // read look like one.
    static bool flagWithCRBTSetChanged();
    static void setFlagWithUploadChanged(bool on);
    static bool flagWithUploadChanged();
    static void setShowControlMarketing(bool on);
    static bool isShowControlMarketing();
    static void setSettingRing(bool on);
    static bool getSettingRing();
    static void setHasReloadFriend(bool on);
    static bool hasReloadFriend();
    static void setCurKeyBoardOnShow(bool on);
    static bool curKeyBoardIsShow();
    static void setFlagWithTrkExists(bool on);
    static bool getFlagOnTrkExists();
    static void setHasFeedbackAfterSetRing(bool on);
    static bool hasFeedbackAfterSetRing();
    static void setRingListChange(bool on);
    static bool getRingListChange();
    static void setDefaultRingPath(const QString& path);
    static QString getDefaultRingPath();

    // --- persistence
    static void saveToDisk();
    // The state file resolves to Library/VornKepSetup_Caches/Local/Global.json. Neither this call
    // nor saveToDisk() returns a result, so a caller cannot learn of a failure from the call
    // itself.
    static void loadByDisk();
    // Forgets every in-memory value (a fresh process, for tests).
    static void resetForTesting();

    // --- user defaults; an invalid QVariant when absent
    static QVariant getValueOnUserDefaultKeyWith(const QString& key);
    // An absent key reads back as an invalid QVariant, whose toInt() is 0 and toBool() is false,
    // just like a stored 0. Test isValid() where the difference matters.
    static void setValueInUserDefaultKey_val(const QString& key, const QVariant& value);

    // --- build configuration
    static int currentTarget();
    static bool hasToDoNotification();
    static QString getBaseUrl();
    static QString getAppId();
    static QString getCountryStateCode();
    static int debugModeValue();
    static bool isDebugModel();

    // --- files and folders (absolute paths; the current folder never changes)
    // Creates Library/VornKepSetup_Caches/Local; returns the Caches folder.
    static QString getIFile();
    // Creates the work folder D with "Record" and "Record/CRBT"; returns D.
    static QString getDocumentFile();
    static QString getPathWithLibrary(const QString& path);
    // Library/VornKepSetup_Caches/Local, the folder of the state files.
    static QString getLocalFolder();
    static bool fileIsExists(const QString& path);
    // An int result can express at most 2147483647, just under 2 GiB if counted in bytes.
    static int fileSize(const QString& folder);
    static bool addSkipBackupAttributeToItemAtURL(const QString& path);
    // The archive comes first and the target folder second; both are strings, so the compiler does
    // not notice a swap.
    static bool doUnzipWith_toPath(const QString& zipPath, const QString& folder);
    // A QVariantMap holds one value per key and iterates in ascending key order, not in the order
    // of insertion.
    static QVariantMap getAllRingtones();

    // --- identity and device
    static QString getDeviceIdentifier();
    // getUUID() and GetUUID() are two different functions that differ only in the case of one
    // letter. A slip compiles and calls the other one.
    static QString getUUID();
    static QString createUUID();
    static QString GetUUID();
    static QString md5String(const QString& text);
    static bool isJailBroken();
    static bool isDebVersion();
    static bool hasChangePath();
    static int getCarrier();
    static QString curCarrierName();
    static QString getPhoneNumber();
    static QString getDeviceIMSI();
    static bool hasGetTelphoneNumber();
    static bool isHeadphone();
    static QString getPreferredLanguage();
    static QString version();
    static QString displayName();

    // --- system version and screen
    static int getSystemVersionFirstNumber();
    static bool iOS5Later();
    static bool isIPhone();
    static QSize currentDeviceScreen();
    static bool isRetinaScreen();
    static int maxScreenHeight();
    static bool isIPhone5();
    static int maxContentScreenHeight();
    // This is a float while the other height functions return int; storing it in an int cuts the
    // fraction, so 460.5 becomes 460.
    static float adaptiveScreenHeith();
    static bool canSetMessageRingtone();

    // --- time and text
    static QString getCurrentTimeSince1970();
    // The result is text. Convert it before comparing or subtracting, because as strings "999"
    // sorts after "1000".
    static QString getCurrentTime();
    static QString getCurrentTimeStr();
    // Takes seconds, so a millisecond value from QDateTime must be divided by 1000 first: 1500 ms
    // is 1.5.
    static QString getTimeWithSecs(double secondsSince1970);
    static QString getTimeStrWithDate_format(const QDateTime& date, const QString& pattern);
    static int charNumber(const QString& text);
    static bool searchResult_searchText(const QString& text, const QString& search);
    static QString getVagueString(const QString& phone);

    // --- views and alerts
    static QPoint absPointWith(const QWidget* view);
    // The label is passed non-const and may be altered, unlike the view given to absPointWith().
    static QRect formatLabel_maxSize(QLabel* label, const QSize& maxSize);
    static void alert(const QString& message);
    static void todoMsg(const QString& message);

    // --- analytics
    static void trackEvent_action_label(const QString& category, const QString& action, const QString& label);
    static void trackPageview(const QString& page);
    static void setCustomVariableAtIndex_name_value(int index, const QString& name, const QString& value);

    // --- other services
    static void openInnerBrowser(const QString& pageAddress);
    static void doRestartSpringBoard();
};
