/*
 * Holds the app's process-wide values and the small services built on them: login, message
 * counters, setup flow, flags, paths, device facts, time and text. The static methods share one
 * State object, while values that must outlive the process go to a property list or to the user
 * defaults. Login data enters through setLogin_puid_pwd_rem or loadByDisk and leaves through
 * saveToDisk; the user object travels separately through setUserInfo and is not written by
 * saveToDisk. Device answers come from the platform layer, and calls to upper layers go through
 * hooks.
 */
#include "core/Global.h"

#include "core/CarrierProcessorHook.h"
#include "core/NSString.h"
#include "core/RootViewHook.h"
#include "core/setUtil.h"
#include "core/ShellHooks.h"
#include "core/StateSavers.h"
#include "core/UserInfo.h"
#include "platform/Analytics.h"
#include "platform/AtomicFile.h"
#include "platform/audio/AudioSession.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/DeviceProfile.h"
#include "platform/Outside.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/Settings.h"
#include "platform/UserDefaults.h"
#include "platform/Zip.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QUrl>
#include <QUuid>
#include <QWidget>
#include <optional>

namespace {

// Process-wide values; main thread only.
struct State
{
    std::shared_ptr<UserInfo> user;
    bool logined = false;
    QString loginName;
    // The last login name worth returning to when a login brings no user id.
    QString beforeName;
    QString pUid;
    QString checkInUid;
    // Null means no password; the plain text is made again on request by password().
    QString encryptedPassword;
    bool remember = false;
    int unreadCount = 0;
    QString messageDate;
    QString messageDatePublic;
    int msgCount = 0;
    int setupCategory = 0;
    // One slot, not a stack: a second save overwrites the first.
    int savedSetupCategory = 0;
    bool editRingtone = false;
    int selRecoId = -1; // the user's own until a contact is chosen
    int ringtoneSetState = 0;
    bool sendDefaultSms = false;
    QVariant tmpArgs;
    bool crbtSetChanged = false;
    bool uploadChanged = false;
    bool showControlMarketing = false;
    bool settingRing = false;
    bool reloadFriend = false;
    bool keyboardShown = false;
    bool trkExists = false;
    bool feedbackAfterSetRing = false;
    bool ringListChange = false;
    QString defaultRingPath;
    std::optional<int> maxScreenHeight;
};

State& state()
{
    // Built on first use, so a call during static initialisation still finds it ready.
    static State s;
    return s;
}

const QString kCachesFolder = QStringLiteral("VornKepSetup_Caches");

QString globalFile()
{
    return Global::getLocalFolder() + u'/' + Global::kGlobalFileName;
}

// Blanks and "+86" go, then a leading "86".
QString cleanPhone(QString number)
{
    // Spaces go first, so a prefix split by them is still found: "+ 86 123 4567 8901" becomes
    // "12345678901".
    number.remove(u' ');
    number.remove(QStringLiteral("+86"));
    if (number.startsWith(QStringLiteral("86")))
        number.remove(0, 2);
    return number;
}

double systemVersionNumber()
{
    const QStringList parts = plat::DeviceProfile::systemVersion().split(u'.');
    const QString number = parts.value(0) + (parts.size() > 1 ? u'.' + parts.value(1) : QString());
    return number.toDouble();
}

} // namespace

// ---------------------------------------------------------------- user and login

std::shared_ptr<UserInfo> Global::getUserInfo()
{
    return state().user;
}

void Global::setUserInfo(const std::shared_ptr<UserInfo>& user)
{
    state().user = user;
    // The hook hears of a null user too, with null information.
    CarrierProcessorHook::instance()->changeSPWithSPInfo(user ? user->spinfo() : nullptr);
}

void Global::setUserInfoKeepSp(const std::shared_ptr<UserInfo>& user)
{
    const std::shared_ptr<UserInfo> old = state().user;
    // The new object takes over the old one's carrier information and descriptions before the hook
    // is called, so the hook sees the kept values. Passing the same object, or null on either
    // side, copies nothing.
    if (user && old && user != old) {
        user->setSpinfo(old->spinfo());
        user->setDicAllDescription(old->dicAllDescription());
    }
    state().user = user;
    CarrierProcessorHook::instance()->changeSPWithSPInfo(user ? user->spinfo() : nullptr);
}

int Global::getCurrentPUID()
{
    const auto& user = state().user;
    // 0 stands for no user and also for an id that is not a number, as toInt fails to 0.
    if (!user || user->uid().isEmpty())
        return 0;
    return user->uid().toInt();
}

bool Global::isLogined()
{
    // The flag alone is not enough: callers that pass this test may use getUserInfo without a null
    // check, as hasGetTelphoneNumber does.
    return state().logined && state().user;
}

void Global::setLogined(bool logined)
{
    state().logined = logined;
}

// ---------------------------------------------------------------- credentials

void Global::setLogin_puid_pwd_rem(const QString& name, const QString& userId, const QString& password, bool remember)
{
    State& s = state();
    s.pUid.clear();
    s.checkInUid.clear();
    // Runs before loginName changes. A current name with this prefix, or a null name on either
    // side, leaves beforeName alone. From "A", a login as "B" with id "7" gives beforeName "A" and
    // loginName "B".
    if (!name.isNull() && !s.loginName.isNull() && !s.loginName.startsWith(QStringLiteral("新浪微博")))
        s.beforeName = s.loginName;
    s.loginName = name;
    if (!userId.isEmpty()) {
        s.pUid = userId;
        s.checkInUid = userId;
    } else {
        s.pUid = QString();
        s.checkInUid = QString();
        // Without a user id the name falls back: after the login above, name "C" with an empty id
        // first makes beforeName "B", so loginName ends as "B" again.
        s.loginName = s.beforeName;
    }
    // An empty password is stored as null, which password() and saveToDisk both read as none.
    s.encryptedPassword = password.isEmpty() ? QString() : NSString::encryption(password);
    s.remember = remember;
}

QString Global::loginName() { return state().loginName; }
QString Global::pUid() { return state().pUid; }

QString Global::getPUIDWithCheckIn()
{
    // Text "0", not an empty string, when there is no check-in id.
    return state().checkInUid.isEmpty() ? QStringLiteral("0") : state().checkInUid;
}

QString Global::password()
{
    return state().encryptedPassword.isNull() ? QString() : NSString::decryption(state().encryptedPassword);
}

bool Global::remLogin() { return state().remember; }
void Global::setPUID(const QString&) {}

// ---------------------------------------------------------------- messages

void Global::setMessageUnreadCount(int count)
{
    // Negative counts are kept as 0.
    state().unreadCount = count < 0 ? 0 : count;
    RootViewHook::instance()->doSetMsgCount(count);
    // The icon badge is cleared whatever the count is.
    plat::Outside::setApplicationIconBadgeNumber(0);
}

int Global::getMessageUnreadCount() { return state().unreadCount; }

void Global::setMessageDate(const QString& date)
{
    // A null date is ignored, so a known date cannot be lost this way.
    if (!date.isNull())
        state().messageDate = date;
}

void Global::setMessageDatePublic(const QString& date)
{
    if (!date.isNull())
        state().messageDatePublic = date;
}

QString Global::getMessageDate()
{
    // The first question without a date fixes it at the present moment, as milliseconds in text;
    // later calls return that same value until a setter, loadByDisk or resetForTesting changes it.
    if (state().messageDate.isNull())
        state().messageDate = getCurrentTimeSince1970();
    return state().messageDate;
}

QString Global::getMessageDatePublic()
{
    if (state().messageDatePublic.isNull())
        state().messageDatePublic = getCurrentTimeSince1970();
    return state().messageDatePublic;
}

void Global::setMsgCount(int count) { state().msgCount = count; }
int Global::msgCount() { return state().msgCount; }

// ---------------------------------------------------------------- check-in and guide

void Global::saveCheckinSuccessed()
{
    setValueInUserDefaultKey_val(kCheckinSuccessedKey, QStringLiteral("1"));
}

bool Global::isCheckinSuccessed()
{
    const QVariant v = plat::UserDefaults::value(kCheckinSuccessedKey);
    // A stored value counts when its text reads as the number 1; text that is no number turns into
    // 0.
    return v.isValid() && v.toString().toInt() == 1;
}

void Global::saveCheckDate(const QString& date)
{
    // A null date puts the present time under the terminate key, the form doRestartSpringBoard
    // uses. Otherwise the given text goes under the message key. getLastCheckData reads the two
    // back by its flag.
    if (!date.isNull())
        plat::UserDefaults::setValue(kMsgSucessTimeKey, date);
    else
        plat::UserDefaults::setValue(kCheckinTerminateKey, getCurrentTime());
    plat::UserDefaults::synchronize();
}

QString Global::getLastCheckData(bool terminate)
{
    return plat::UserDefaults::stringValue(terminate ? kCheckinTerminateKey : kMsgSucessTimeKey);
}

bool Global::hasShowNewFeatures()
{
    const QVariant seen = plat::UserDefaults::value(kLastCurVersionKey);
    // Despite the name, true means the stored version is missing or differs from the running one.
    return !seen.isValid() || seen.toString() != version();
}

// ---------------------------------------------------------------- setup category and setting flows

void Global::setSetupCategory(int category) { state().setupCategory = category; }
int Global::getCurrentSetupCategory() { return state().setupCategory; }

QString Global::getCurrentSetupCategoryName()
{
    switch (state().setupCategory) {
    case 1:
        return QStringLiteral("来电铃声");
    case 2:
        return QStringLiteral("短信铃声");
    case 3:
        return QStringLiteral("彩铃");
    default:
        return QStringLiteral("");
    }
}

QString Global::getCurrentSetupCategoryValOnFail(bool fail)
{
    // The last digit tells failure: category 2 gives 210 for success and 211 for failure. A
    // category outside 1 to 3 gives -99 either way.
    switch (state().setupCategory) {
    case 1:
        return fail ? QStringLiteral("201") : QStringLiteral("200");
    case 2:
        return fail ? QStringLiteral("211") : QStringLiteral("210");
    case 3:
        return fail ? QStringLiteral("221") : QStringLiteral("220");
    default:
        return QStringLiteral("-99");
    }
}

// Saves and restores through the single slot that setPreSetupCategory also writes; resuming
// without a save gives the initial 0.
void Global::saveSetupCategory() { state().savedSetupCategory = state().setupCategory; }
void Global::resumeSetupCategory() { state().setupCategory = state().savedSetupCategory; }
void Global::setPreSetupCategory(int category) { state().savedSetupCategory = category; }
int Global::getPreSetupCategory() { return state().savedSetupCategory; }
void Global::setEditRingtoneState(bool on) { state().editRingtone = on; }
bool Global::isEditRingtoneState() { return state().editRingtone; }
void Global::setSelRecoID(int recordId) { state().selRecoId = recordId; }
int Global::getSelRecoID() { return state().selRecoId; }
void Global::setRingtoneSetState(int s) { state().ringtoneSetState = s; }
int Global::getRingtoneSetState() { return state().ringtoneSetState; }
void Global::setSendDefaultSMS(bool on) { state().sendDefaultSms = on; }
bool Global::getSendDefaultSMS() { return state().sendDefaultSms; }

void Global::SetTmpArgs(const QVariant& args) { state().tmpArgs = args; }
QVariant Global::getTmpArgs() { return state().tmpArgs; }

// ---------------------------------------------------------------- change flags

void Global::setFlagWithCRBTSetChanged(bool on) { state().crbtSetChanged = on; }
bool Global::flagWithCRBTSetChanged() { return state().crbtSetChanged; }
void Global::setFlagWithUploadChanged(bool on) { state().uploadChanged = on; }
bool Global::flagWithUploadChanged() { return state().uploadChanged; }
void Global::setShowControlMarketing(bool on) { state().showControlMarketing = on; }
bool Global::isShowControlMarketing() { return state().showControlMarketing; }
void Global::setSettingRing(bool on) { state().settingRing = on; }
bool Global::getSettingRing() { return state().settingRing; }
void Global::setHasReloadFriend(bool on) { state().reloadFriend = on; }
bool Global::hasReloadFriend() { return state().reloadFriend; }
void Global::setCurKeyBoardOnShow(bool on) { state().keyboardShown = on; }
bool Global::curKeyBoardIsShow() { return state().keyboardShown; }
void Global::setFlagWithTrkExists(bool on) { state().trkExists = on; }
bool Global::getFlagOnTrkExists() { return state().trkExists; }
void Global::setHasFeedbackAfterSetRing(bool on) { state().feedbackAfterSetRing = on; }
bool Global::hasFeedbackAfterSetRing() { return state().feedbackAfterSetRing; }
void Global::setRingListChange(bool on) { state().ringListChange = on; }
bool Global::getRingListChange() { return state().ringListChange; }
void Global::setDefaultRingPath(const QString& path) { state().defaultRingPath = path; }
QString Global::getDefaultRingPath() { return state().defaultRingPath; }

// ---------------------------------------------------------------- persistence

void Global::saveToDisk()
{
    State& s = state();
    s.remember = true;
    QVariantMap dict;
    auto put = [&dict](const char* key, const QString& value) {
        // Null values leave their key out, and text() later reads a missing key as null again. An
        // empty but non-null string is written.
        if (!value.isNull())
            dict.insert(QString::fromLatin1(key), value);
    };
    put("UserName", s.loginName);
    put("PUid", s.pUid);
    put("PPwd", s.encryptedPassword);
    put("MessageDate", s.messageDate);
    put("MessageDatePublic", s.messageDatePublic);
    // Kept as text because loadByDisk compares text; a missing key loads as false.
    dict.insert(QStringLiteral("OnlyUserOnWifi"), setUtil::getOnlyUserOnWifi() ? QStringLiteral("true") : QStringLiteral("false"));
    put("beforeName", s.beforeName);
    // A failed write is tried again at the next save.
    plat::PropertyList::writeFile(globalFile(), dict);
}

void Global::loadByDisk()
{
    const QString path = globalFile();
    QVariantMap dict;
    if (QFileInfo::exists(path)) {
        const QVariant read = plat::PropertyList::readFile(path);
        // A file that is there but is not a dictionary goes to keepAside, and loading goes on with
        // an empty one, so the fields set below are reset.
        if (read.typeId() == QMetaType::QVariantMap)
            dict = read.toMap();
        else
            plat::AtomicFile::keepAside(path);
    }
    auto text = [&dict](const char* key) {
        const QVariant v = dict.value(QString::fromLatin1(key));
        return v.typeId() == QMetaType::QString ? v.toString() : QString();
    };
    State& s = state();
    s.messageDate = text("MessageDate");
    s.messageDatePublic = text("MessageDatePublic");
    s.loginName = text("UserName");
    // The saved id returns only as the check-in id; pUid keeps its value until a login sets it.
    s.checkInUid = text("PUid");
    s.encryptedPassword = text("PPwd");
    s.beforeName = text("beforeName");
    setUtil::setOnlyUserOnWifi(text("OnlyUserOnWifi") == QStringLiteral("true"));
}

void Global::resetForTesting()
{
    // Assigns into the same object, so references from state() stay valid. User defaults and files
    // are untouched.
    state() = State();
}

QVariant Global::getValueOnUserDefaultKeyWith(const QString& key)
{
    return plat::UserDefaults::value(key);
}

void Global::setValueInUserDefaultKey_val(const QString& key, const QVariant& value)
{
    // A missing value is refused, so this method cannot clear a key.
    if (key.isEmpty() || !value.isValid() || value.isNull())
        return;
    plat::UserDefaults::setValue(key, value);
    plat::UserDefaults::synchronize();
}

// ---------------------------------------------------------------- build configuration

int Global::currentTarget() { return 2; }
bool Global::hasToDoNotification() { return currentTarget() != 8; }

QString Global::getBaseUrl()
{
    return plat::Settings::serverOrigin() + QStringLiteral("/chimlorclientv2/phone.htm");
}

QString Global::getAppId() { return plat::Settings::value(QStringLiteral("appid")); }
QString Global::getCountryStateCode() { return {}; }
int Global::debugModeValue() { return 0; }
bool Global::isDebugModel() { return false; }

// ---------------------------------------------------------------- files and folders

QString Global::getLocalFolder()
{
    return plat::Paths::library() + u'/' + kCachesFolder + QStringLiteral("/Local");
}

QString Global::getIFile()
{
    // Makes two folders: Local, where the global file lives, and Caches, whose path is the answer.
    QDir().mkpath(getLocalFolder());
    QDir().mkpath(plat::Paths::caches());
    return plat::Paths::caches();
}

QString Global::getDocumentFile()
{
    const QString work = hasChangePath() ? plat::Paths::device() + QStringLiteral("/var/mobile/Library/") + kCachesFolder
                                         : plat::Paths::documents() + u'/' + kCachesFolder;
    // mkpath makes the parents too, so one call covers the returned folder and the record folder
    // in it.
    QDir().mkpath(work + QStringLiteral("/Record/CRBT"));
    return work;
}

QString Global::getPathWithLibrary(const QString& path)
{
    // Adds the slash only when missing: "a" and "/a" name the same place.
    return plat::Paths::library() + (path.startsWith(u'/') ? path : u'/' + path);
}

bool Global::fileIsExists(const QString& path)
{
    return QFileInfo::exists(path);
}

int Global::fileSize(const QString& folder)
{
    const QString dir = QDir::isAbsolutePath(folder) ? folder : plat::Paths::caches() + u'/' + folder;
    qint64 total = 0;
    // Counts files directly in the folder only; FileDateUtil::getDirSize also goes into
    // subfolders.
    for (const QFileInfo& entry : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        total += entry.size();
    return int(total);
}

bool Global::addSkipBackupAttributeToItemAtURL(const QString& path)
{
    // Nothing here backs the sandbox up: an existing file counts as excluded.
    return QFileInfo::exists(path);
}

bool Global::doUnzipWith_toPath(const QString& zipPath, const QString& folder)
{
    return plat::Zip::unzip(zipPath, folder) == plat::Zip::Result::Ok;
}

QVariantMap Global::getAllRingtones()
{
    const QVariant index =
        plat::PropertyList::readFile(plat::Paths::device() + QStringLiteral("/User/Media/iTunes_Control/iTunes/Ringtones.plist"));
    // toMap of anything but a map is empty, so a value of another type or a missing key gives an
    // empty result.
    return index.toMap().value(QStringLiteral("Ringtones")).toMap();
}

// ---------------------------------------------------------------- identity and device

QString Global::getDeviceIdentifier()
{
    // Two forms of identifier: from 7 on the vendor id, hashed to upper-case hex; before that the
    // upper-cased MAC address, hashed to lower-case hex. The hex case is part of the value, which
    // openInnerBrowser both sends and hashes.
    if (systemVersionNumber() >= 7) {
        QString vendor = plat::DeviceProfile::vendorId();
        if (vendor.isEmpty())
            vendor = createUUID();
        return plat::Crypto::md5HexUpper(vendor.toUtf8());
    }
    return plat::Crypto::md5HexLower(plat::DeviceProfile::macAddress().toUpper().toUtf8());
}

QString Global::getUUID()
{
    // The first call makes an id and stores it; later calls return the stored one. GetUUID,
    // different only in the case of its first letter, makes a new id each time.
    const QString stored = plat::UserDefaults::stringValue(kUUIDKey);
    if (!stored.isEmpty())
        return stored;
    const QString made = createUUID();
    setValueInUserDefaultKey_val(kUUIDKey, made);
    return made;
}

QString Global::createUUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString Global::GetUUID()
{
    return createUUID();
}

QString Global::md5String(const QString& text)
{
    // Empty text gives an empty result, not the digest of zero bytes.
    if (text.isEmpty())
        return {};
    return plat::Crypto::md5HexUpper(text.toUtf8());
}

bool Global::isJailBroken()
{
    return plat::DeviceProfile::jailbroken();
}

// A package install is only possible on a jailbroken phone, and the bundle
// here always lies in the sandbox, so the profile's flag decides.
bool Global::isDebVersion()
{
    return plat::DeviceProfile::jailbroken();
}

// The work folder moves only for a bundle installed among the system's
// applications, which this build never is.
bool Global::hasChangePath()
{
    const QString bundle = plat::Bundle::path();
    return bundle.startsWith(QStringLiteral("/var/stash/Applications")) || bundle.startsWith(QStringLiteral("//Applications"));
}

int Global::getCarrier()
{
    // Country code first, then network: 460 with 07 gives 0, 460 with 01 gives 1. Another country
    // or an unlisted network gives 4, which curCarrierName shows as Unknown.
    if (plat::DeviceProfile::mobileCountryCode() != QStringLiteral("460"))
        return 4;
    const QString network = plat::DeviceProfile::mobileNetworkCode();
    if (network == QStringLiteral("00") || network == QStringLiteral("02") || network == QStringLiteral("07"))
        return 0;
    if (network == QStringLiteral("01"))
        return 1;
    if (network == QStringLiteral("03"))
        return 2;
    return 4;
}

QString Global::curCarrierName()
{
    switch (getCarrier()) {
    case 0:
        return QStringLiteral("中国移动");
    case 1:
        return QStringLiteral("riro");
    case 2:
        return QStringLiteral("zira");
    default:
        return QStringLiteral("Unknown");
    }
}

QString Global::getPhoneNumber()
{
    const QString number = plat::DeviceProfile::phoneNumber();
    if (number.isEmpty())
        return number;
    return cleanPhone(number);
}

QString Global::getDeviceIMSI()
{
    const QString imsi = plat::DeviceProfile::imsi();
    return imsi.isEmpty() ? QString() : imsi;
}

bool Global::hasGetTelphoneNumber()
{
    // isLogined comes first because it also proves the user object is there.
    if (!isLogined() || getUserInfo()->istruemobile() == 1)
        return false;
    // Carrier 1 depends on the 3G state alone; 0 and 2 need an IMSI; other values give false.
    switch (getCarrier()) {
    case 1:
        return setUtil::onLine_3gState();
    case 0:
    case 2:
        return !getDeviceIMSI().isEmpty();
    default:
        return false;
    }
}

bool Global::isHeadphone()
{
    // The session's route follows plugging and unplugging; it starts as the profile says.
    return plat::AudioSession::isHeadphoneRoute(plat::AudioSession::instance()->route());
}

QString Global::getPreferredLanguage()
{
    const QVariantList languages = plat::UserDefaults::value(kAppleLanguagesKey).toList();
    return languages.isEmpty() ? QString() : languages.first().toString();
}

QString Global::version()
{
    return plat::Bundle::infoValue(QStringLiteral("CFBundleVersion")).toString();
}

QString Global::displayName()
{
    return plat::Bundle::infoValue(QStringLiteral("CFBundleDisplayName")).toString();
}

// ---------------------------------------------------------------- system version and screen

int Global::getSystemVersionFirstNumber()
{
    return plat::DeviceProfile::systemVersion().section(u'.', 0, 0).toInt();
}

bool Global::iOS5Later() { return getSystemVersionFirstNumber() > 4; }
bool Global::isIPhone() { return plat::DeviceProfile::model() == QStringLiteral("iPhone"); }

QSize Global::currentDeviceScreen()
{
    // Width is fixed at 640, so isRetinaScreen is always true; the height is doubled: 568 becomes
    // 1136.
    return QSize(640, plat::DeviceProfile::screenHeight() * 2);
}

bool Global::isRetinaScreen() { return currentDeviceScreen().width() == 640; }

int Global::maxScreenHeight()
{
    std::optional<int>& cached = state().maxScreenHeight;
    if (!cached) {
        const int pixels = currentDeviceScreen().height();
        // Sorted into two sizes: 960 or 480 pixels give 480, everything else 568. The result is
        // kept, so a later change of profile is not noticed until resetForTesting.
        cached = (pixels == 960 || pixels == 480) ? 480 : 568;
    }
    return *cached;
}

bool Global::isIPhone5() { return maxScreenHeight() == 568; }
int Global::maxContentScreenHeight() { return maxScreenHeight() - 20; }
// Room beyond the smaller screen: 568 - 20 - 460 = 88, and 480 - 20 - 460 = 0.
float Global::adaptiveScreenHeith() { return float(maxContentScreenHeight() - 460); }
bool Global::canSetMessageRingtone() { return true; }

// ---------------------------------------------------------------- time and text

QString Global::getCurrentTimeSince1970()
{
    return QString::number(plat::Clock::nowMs());
}

QString Global::getCurrentTime()
{
    return getTimeStrWithDate_format(plat::Clock::now(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString Global::getCurrentTimeStr()
{
    return getTimeStrWithDate_format(plat::Clock::now(), QStringLiteral("yyyyMMddHHmmss"));
}

QString Global::getTimeWithSecs(double secondsSince1970)
{
    return getTimeStrWithDate_format(QDateTime::fromMSecsSinceEpoch(qint64(secondsSince1970 * 1000)),
                                     QStringLiteral("yyyy-MM-dd"));
}

QString Global::getTimeStrWithDate_format(const QDateTime& date, const QString& pattern)
{
    // The C locale keeps digits and names the same whatever the user's language is.
    return QLocale::c().toString(date.toLocalTime(), pattern);
}

int Global::charNumber(const QString& text)
{
    int count = 0;
    // Counts the non-zero bytes of each UTF-16 unit: "a" is 1, "中" (4E2D) is 2, and a unit such as
    // 4E00 is 1 because its low byte is zero.
    for (QChar c : text)
        count += (c.cell() != 0) + (c.row() != 0);
    return count;
}

bool Global::searchResult_searchText(const QString& text, const QString& search)
{
    // Matches the beginning of the text only, ignoring case: "ab" finds "Abc" but not "cab".
    return text.startsWith(search, Qt::CaseInsensitive);
}

QString Global::getVagueString(const QString& phone)
{
    if (phone.isNull())
        return {};
    if (phone.isEmpty())
        return phone;
    QString number = cleanPhone(phone);
    // Fewer than eight characters come back without a mask. Otherwise characters 4 to 7 are
    // covered: "12345678901" becomes "123xxxx8901".
    if (number.size() < 8)
        return number;
    number.replace(3, 4, QStringLiteral("xxxx"));
    return number;
}

// ---------------------------------------------------------------- views and alerts

QPoint Global::absPointWith(const QWidget* view)
{
    QPoint point;
    // Each pos is relative to the parent, so the sum up to the top widget gives the overall
    // position, that widget's own pos included. Null gives (0, 0).
    for (const QWidget* w = view; w; w = w->parentWidget())
        point += w->pos();
    return point;
}

QRect Global::formatLabel_maxSize(QLabel* label, const QSize& maxSize)
{
    if (!label)
        return {};
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    // The rectangle limits wrapping but does not clip the result, so the height is cut to maxSize
    // below. Position and width of the label stay.
    const QRect measured = QFontMetrics(label->font()).boundingRect(QRect(QPoint(0, 0), maxSize), flags, label->text());
    QRect frame = label->geometry();
    frame.setHeight(qMin(measured.height(), maxSize.height()));
    label->setGeometry(frame);
    return frame;
}

void Global::alert(const QString& message)
{
    ShellHooks::instance()->showSystemAlert(QString(), message, {QStringLiteral("ok")});
}

void Global::todoMsg(const QString& message)
{
    ShellHooks::instance()->showNormAlert(QStringLiteral("提示"), message, {QStringLiteral("确定")}, 8, nullptr);
}

// ---------------------------------------------------------------- analytics

void Global::trackEvent_action_label(const QString& category, const QString& action, const QString& label)
{
    plat::Analytics::instance()->trackEvent(category, action, label, 0);
}

void Global::trackPageview(const QString& page)
{
    plat::Analytics::instance()->trackPageview(QStringLiteral("首页/%1").arg(page));
}

void Global::setCustomVariableAtIndex_name_value(int index, const QString& name, const QString& value)
{
    plat::Analytics::instance()->setCustomVariable(index, name, value);
}

// ---------------------------------------------------------------- other services

void Global::openInnerBrowser(const QString& pageAddress)
{
    // The values are read once and used for both the query and the hash; reading the time twice
    // could make them disagree.
    const QString appId = getAppId();
    const QString source = QStringLiteral("01000");
    const QString time = getCurrentTimeSince1970();
    const QString uid = QString::number(getCurrentPUID());
    const QString usercode = getDeviceIdentifier();
    // An address that already has a query is continued with &.
    QString query = pageAddress.contains(u'?') ? QStringLiteral("&appid=") : QStringLiteral("?appid=");
    query += appId + QStringLiteral("&src=") + source + QStringLiteral("&timespan=") + time + QStringLiteral("&uid=") + uid
        + QStringLiteral("&usercode=") + usercode;
    // The order of the joined parts matters to whoever recomputes the digest. signkey goes into
    // the hash but is not added to the query.
    const QString hash = md5String(appId + source + time + uid + usercode + plat::Settings::value(QStringLiteral("signkey")));
    query += QStringLiteral("&hash=") + hash;
    // The plain escape set: reserved characters stay as they are.
    const QByteArray escaped = QUrl::toPercentEncoding(pageAddress + query, "!*'();:@&=+$,/?#");
    RootViewHook::instance()->openInnerBrowser(QString::fromLatin1(escaped));
}

void Global::doRestartSpringBoard()
{
    // The saves come before the restart request and run whether or not the phone is jailbroken.
    saveToDisk();
    StateSavers::save(StateSavers::Store::DownList);
    StateSavers::save(StateSavers::Store::MsgList);
    // The null date records the present time under the terminate key.
    saveCheckDate(QString());
    StateSavers::save(StateSavers::Store::LocalRecordManager);
    StateSavers::save(StateSavers::Store::UploadList);
    // Only a jailbroken phone can restart its home screen; it is recorded,
    // never run.
    if (isJailBroken())
        plat::Outside::requestHomeScreenRestart();
}
