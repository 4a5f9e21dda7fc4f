#pragma once

#include "catalogue/MarketingInfo.h"
#include "core/CMDDelegate.h"

#include "platform/OperationQueue.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class CMDHelper;

class MarketingManagerDelegate
{
public:
    virtual ~MarketingManagerDelegate() = default;
    virtual void Callback_GetAdListFinished() {}
};

// Server-driven advertisements. At launch the list the previous launch
// stored is filtered into pop-ups, banners and DIY backgrounds; then a fresh
// get_adlist reply is fetched and stored with its pictures, so what the
// server sends shows one launch later. Pop-ups are capped per day.
// A reply fetches only the pictures not yet on disk; they are encoded and
// written on a worker thread. Main thread only otherwise.
class MarketingManager : public QObject, public CMDDelegate
{
    Q_OBJECT
public:
    static MarketingManager* instance();

    // With isCache, filters the stored list and fetches with the screen's
    // pixel size; otherwise only fetches with the given size. The delegate
    // is kept and never called.
    void doGetAdList_width_height_isCache(MarketingManagerDelegate* delegate, int width, int height, bool isCache);

    // Pop-ups, banners and DIY backgrounds valid at the last filtering, in
    // reply order, each with only the content items whose picture is on disk.
    QList<MarketingInfo> listAdMarketing() const { return _listAdMarketing; }
    QList<MarketingInfo> listAdDiv() const { return _listAdDiv; }
    QList<MarketingInfo> listAdDiyBg() const { return _listAdDiyBg; }

    // Filters the stored list, then fetches a new one.
    void loadDataByCache();
    // Only the filtering: what this launch shows.
    void filterCache();
    // Counts one pop-up display today.
    void notifiAfterDisplayMarketing();
    int getCurDisplayCount();

    static QString getMD5(const QString& text);
    // "<Library>/VornKepSetup_Caches/Local/marketing" and what lies in it.
    static QString folder();
    static QString cacheFile();
    static QString picturePath(qint32 adid, const QString& address);

    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;
    void Cache_GetImage_img_itemKey_arrIndex(ImageUtil* loader, const QImage& img, qint64 itemKey,
                                             int arrIndex) override;

    static inline const QString kCacheFileName = QStringLiteral("marketing_cache.json");
    static inline const QString kAdidsKey = QStringLiteral("adids");

private:
    explicit MarketingManager(QObject* parent = nullptr);
    QString dayKey();
    void fetch(int width, int height);
    // The items of ad whose picture is on disk; missing ones start downloading.
    QList<AdContentInfo> doLoadAdContent(const MarketingInfo& ad);
    static bool isPictureItem(const MarketingInfo& ad, const AdContentInfo& item);
    // Starts a download unless that picture is on disk or already coming.
    void download(const QString& address, qint64 itemKey, int index);
    void storeReply(const QVariantMap& reply);
    static bool isOnDisk(const QString& path);

    MarketingManagerDelegate* _delegate = nullptr;
    QPointer<CMDHelper> _request;
    QList<MarketingInfo> _listAdMarketing;
    QList<MarketingInfo> _listAdDiv;
    QList<MarketingInfo> _listAdDiyBg;
    // Paths of the pictures being downloaded or written.
    QSet<QString> _fetching;
    plat::OperationQueue _writer{1};
};
