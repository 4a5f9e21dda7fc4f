/*
 * Keeps the server's advertisements on disk, sorts those valid now into three lists, and counts
 * the pop-ups shown per day. A cached request first fills the lists from the stored file and then
 * fetches a new one. The reply replaces the file, starts the downloads of missing pictures and
 * removes the folders of dropped advertisements, but leaves the lists as they are until the next
 * filtering. An advertisement is listed only when at least one of its pictures is on disk. The set
 * of paths being fetched keeps a picture from being downloaded twice at once.
 */
#include "catalogue/MarketingManager.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/ImageUtil.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <climits>

namespace {

// Names the cap both in the server's reply and in the user defaults.
const QString kDailyMaxKey = QStringLiteral("eday_max");
const QString kDayKey = QStringLiteral("mkt_day_key");
const QString kGetAdList = QStringLiteral("get_adlist");

// Anything that is not a map becomes an empty one, so nested lookups on a damaged file or an odd
// reply find nothing instead of needing a check at each level.
QVariantMap mapOf(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

// Pictures are stored as PNG under a ".jpg" name (see the writer below): the
// header is read as PNG first, which spares loading the other formats' plugins.
QSize storedPictureSize(const QString& path)
{
    QImageReader png(path, "png");
    // Without this the reader would try other formats by itself, and the first attempt would not
    // stay limited to PNG.
    png.setAutoDetectImageFormat(false);
    const QSize size = png.size();
    return size.isValid() ? size : QImageReader(path).size();
}

} // namespace

MarketingManager::MarketingManager(QObject* parent) : QObject(parent) {}

MarketingManager* MarketingManager::instance()
{
    // Made at the first call and never deleted, so the pointer stays valid until the program ends.
    static MarketingManager* manager = new MarketingManager;
    return manager;
}

QString MarketingManager::getMD5(const QString& text)
{
    return CMDHelper::getMD5(text);
}

QString MarketingManager::folder()
{
    return Global::getPathWithLibrary(QStringLiteral("%1/Local/marketing").arg(QStringLiteral("VornKepSetup_Caches")));
}

QString MarketingManager::cacheFile()
{
    return folder() + QLatin1Char('/') + kCacheFileName;
}

QString MarketingManager::picturePath(qint32 adid, const QString& address)
{
    // One folder per advertisement, so dropping advertisement 12 means removing folder 12 with its
    // pictures.
    return folder() + QStringLiteral("/%1/%2.jpg").arg(adid).arg(getMD5(address));
}

// ---------------------------------------------------------------- the daily cap

QString MarketingManager::dayKey()
{
    const QString today = Global::getTimeStrWithDate_format(plat::Clock::now(), QStringLiteral("yyyy-MM-dd"));
    const QString stored = plat::UserDefaults::stringValue(kDayKey);
    // The counter is stored under the day's date as its key, and kDayKey remembers which date that
    // is. On the first call of a new day the old date's counter is removed, so old counters do not
    // pile up and the new day starts at 0.
    if (stored != today) {
        if (!stored.isEmpty())
            plat::UserDefaults::remove(stored);
        plat::UserDefaults::setValue(kDayKey, today);
        plat::UserDefaults::synchronize();
    }
    return today;
}

int MarketingManager::getCurDisplayCount()
{
    // A day without a counter yet reads as 0.
    return int(plat::UserDefaults::value(dayKey()).toLongLong());
}

void MarketingManager::notifiAfterDisplayMarketing()
{
    const int count = getCurDisplayCount();
    plat::UserDefaults::setValue(dayKey(), count + 1);
    plat::UserDefaults::synchronize();
}

// ---------------------------------------------------------------- filtering

void MarketingManager::doGetAdList_width_height_isCache(MarketingManagerDelegate* delegate, int width, int height,
                                                       bool isCache)
{
    _delegate = delegate;
    // Without the cache the lists are not refilled; the request only renews what is stored.
    if (!isCache) {
        fetch(width, height);
        return;
    }
    loadDataByCache();
}

void MarketingManager::fetch(int width, int height)
{
    // At most one list request is current: an unfinished one is cancelled before its pointer is
    // replaced.
    if (_request)
        _request->cancelConnect();
    _request = CMDs::CMD_get_adlist_width_height_isCache(this, width, height, false);
}

void MarketingManager::loadDataByCache()
{
    // Filtering comes first, so the lists are ready from the stored data before any reply arrives.
    filterCache();
    const QSize screen = Global::currentDeviceScreen();
    fetch(screen.width(), screen.height());
}

void MarketingManager::filterCache()
{
    const QVariant cap = plat::UserDefaults::value(kDailyMaxKey);
    // Until a cap has been stored, INT_MAX stands for no limit.
    const qint64 dailyMax = cap.isValid() ? cap.toLongLong() : INT_MAX;
    QList<MarketingInfo> ads;
    if (QFile::exists(cacheFile())) {
        const QVariantMap cache = mapOf(plat::PropertyList::readFile(cacheFile()));
        ads = MarketingInfo::getListJson(mapOf(cache.value(QStringLiteral("data"))).value(QStringLiteral("list")));
    }
    // Emptied even when there is no cache file, so advertisements of an earlier filtering do not
    // linger.
    _listAdMarketing.clear();
    _listAdDiv.clear();
    _listAdDiyBg.clear();

    const double now = plat::Clock::nowMs() / 1000.0;
    for (MarketingInfo& ad : ads) {
        // The dates are in milliseconds, now in seconds. The start is included and the end is not:
        // with 5000 and 9000 an advertisement is valid from second 5 until just before second 9. A
        // missing end date is 0, so such an advertisement does not appear.
        ad.isValid = ad.adstartdate / 1000 <= now && now < ad.adenddate / 1000;
        if (!ad.isValid)
            continue;
        // The cap holds for pop-ups alone: with a cap of 3 they are dropped once the count is 3.
        // Testing it before the pictures also spares starting their downloads.
        if (ad.adtype == 1 && getCurDisplayCount() >= dailyMax)
            continue;
        if (ad.adtype < 1 || ad.adtype > 3)
            continue;
        const QList<AdContentInfo> shown = doLoadAdContent(ad);
        // Nothing is on disk yet; the missing pictures have just been requested, and a later
        // filtering can list the advertisement.
        if (shown.isEmpty())
            continue;
        // From here on the record holds just the items whose picture is ready, each with its file
        // set.
        ad.adContentList = shown;
        (ad.adtype == 1 ? _listAdMarketing : ad.adtype == 2 ? _listAdDiv : _listAdDiyBg) << ad;
    }
}

bool MarketingManager::isPictureItem(const MarketingInfo& ad, const AdContentInfo& item)
{
    // For a DIY background, type 3, any content that is not empty counts as a picture address,
    // whatever the item's own type.
    return (item.adcontype == 1 || ad.adtype == 3) && !item.adcontent.isEmpty();
}

QList<AdContentInfo> MarketingManager::doLoadAdContent(const MarketingInfo& ad)
{
    QList<AdContentInfo> shown;
    // Taken as a copy because setImgFile changes the item while the advertisement is constant.
    for (AdContentInfo item : ad.adContentList) {
        if (!isPictureItem(ad, item))
            continue;
        const QString path = picturePath(ad.adid, item.adcontent);
        // Only the header is read here; the picture is decoded when shown.
        if (QFile::exists(path)) {
            // An unreadable header gives an invalid size with width -1, so it fails this test just
            // as a width of 0 does.
            if (storedPictureSize(path).width() > 0) {
                item.setImgFile(path);
                shown << item;
                continue;
            }
            QFile::remove(path); // an empty or broken picture is fetched again
        }
        download(item.adcontent, ad.adid, item.adcontype);
    }
    return shown;
}

bool MarketingManager::isOnDisk(const QString& path)
{
    // A missing file has size 0, so one test covers both missing and empty files.
    return QFileInfo(path).size() > 0;
}

void MarketingManager::download(const QString& address, qint64 itemKey, int index)
{
    const QString path = picturePath(qint32(itemKey), address);
    // The path stays in the set from here until the picture has been written or has failed, so
    // repeated filterings and replies do not request it again.
    if (_fetching.contains(path))
        return;
    _fetching.insert(path);
    ImageUtil::init(this)->GetImage_itemKey_arrIndex(address, itemKey, index);
}

// ---------------------------------------------------------------- replies

void MarketingManager::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // A request that has already been replaced must not clear the pointer to the newer one.
    if (request == _request)
        _request = nullptr;
    if (cmd == kGetAdList) {
        const QVariantMap reply = mapOf(data);
        const QVariant payload = reply.value(QStringLiteral("data"));
        // A failed reply, or one without data, changes nothing.
        if (reply.value(QStringLiteral("code")).toLongLong() == 1 && !(reply.contains(QStringLiteral("data"))
                                                                       && payload.isNull()))
            storeReply(reply);
    }
    // Done for every command and outcome, as the request is finished once it has reported.
    if (request)
        request->deleteLater();
}

void MarketingManager::storeReply(const QVariantMap& reply)
{
    QDir().mkpath(folder());
    const QVariantMap payload = mapOf(reply.value(QStringLiteral("data")));
    const QList<MarketingInfo> ads = MarketingInfo::getListJson(payload.value(QStringLiteral("list")));
    // An empty list means there is nothing to show, so the stored list goes too and the next
    // filtering finds none.
    if (ads.isEmpty()) {
        QFile::remove(cacheFile());
        return;
    }
    // The old identifiers have to be read before the file is overwritten below; they are the only
    // record of which folders may have become unneeded.
    QStringList previous;
    if (QFile::exists(cacheFile()))
        previous = mapOf(plat::PropertyList::readFile(cacheFile()))
                       .value(kAdidsKey)
                       .toString()
                       .split(QLatin1Char(','), Qt::SkipEmptyParts);

    plat::UserDefaults::setValue(kDailyMaxKey, payload.value(kDailyMaxKey).toLongLong());
    plat::UserDefaults::synchronize();

    QStringList ids;
    for (const MarketingInfo& ad : ads) {
        // Pictures are requested for the whole list, including advertisements that are not valid
        // yet, so they can be on disk when their time comes.
        ids << QString::number(ad.adid);
        // A picture's file is named by its address: a changed picture has a new name.
        for (const AdContentInfo& item : ad.adContentList)
            if (isPictureItem(ad, item) && !isOnDisk(picturePath(ad.adid, item.adcontent)))
                download(item.adcontent, ad.adid, 0);
    }
    // Nulls are dropped on writing; old pictures go only once the new list is stored.
    QVariantMap cache = reply;
    cache.insert(kAdidsKey, ids.join(QLatin1Char(',')));
    // If writing fails the old folders stay.
    if (!plat::PropertyList::writeFile(cacheFile(), cache))
        return;
    // With 3,5 stored before and 3,7 in the reply, folder 5 is removed and folder 3 kept.
    for (const QString& id : std::as_const(previous)) {
        bool numeric = false;
        id.toInt(&numeric);
        // The identifier becomes part of a path that is deleted with its contents, so text that is
        // not a number is passed over.
        if (numeric && !ids.contains(id))
            QDir(folder() + QLatin1Char('/') + id).removeRecursively();
    }
}

void MarketingManager::Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64 itemKey,
                                                           int)
{
    if (!loader)
        return;
    // Built from the same identifier and address as in download, so it equals the path entered in
    // the set there.
    const QString path = picturePath(qint32(itemKey), loader->imgUrl());
    loader->cancelConnection();
    if (img.isNull()) {
        // Released at once, so that a later filtering or reply can try the picture again.
        _fetching.remove(path);
        return;
    }
    // Encoding a picture takes milliseconds: not on the main thread.
    _writer.addOperation([this, img, path] {
        // Encoded in memory first, so the file is written only when the whole picture could be
        // encoded.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (img.save(&buffer, "PNG"))
            plat::AtomicFile::write(path, png);
        // Posted back so that the set is not changed from the writer's thread. The path is
        // released after the writing; earlier, a filtering could find no file yet and download the
        // picture again. It is released when the encoding failed, too.
        plat::MainThread::post(this, [this, path] { _fetching.remove(path); });
    });
}
