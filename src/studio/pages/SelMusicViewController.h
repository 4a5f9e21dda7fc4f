#pragma once

#include "catalogue/ActivityInfo.h"
#include "catalogue/MarketingInfo.h"
#include "catalogue/pages/PageBaseAlert.h"
#include "shell/SetupCategoryHold.h"

#include <QPointer>
#include <optional>

class CMDHelper;
class PageRingDIYDelegate;

// Picks the studio's background from the server's lists: the custom DIY
// backgrounds, an activity's or an advertisement's, always led by "无背景音".
// A tap previews the row and opens its menu, whose button hands the row to
// the studio. Made once by the studio and kept.
class SelMusicViewController : public PageBaseAlert
{
    Q_OBJECT
public:
    explicit SelMusicViewController(QObject* parent = nullptr);
    ~SelMusicViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void didMoveToParentViewController(plat::ViewController* parent) override;

    void bindDataByCustomDiy_trkInfo(PageRingDIYDelegate* studio, const TrackInfoPtr& trk);
    void bindDataByActivity_activityInfo_trkInfo(PageRingDIYDelegate* studio, const ActivityInfoPtr& activity,
                                                 const TrackInfoPtr& trk);
    void bindData_marketingInfo_trkInfo(PageRingDIYDelegate* studio, const std::optional<MarketingInfo>& info,
                                        const TrackInfoPtr& trk);

    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;
    void CallbackOnClickWithButtonTitle_title(ZETCellMenu* menu, const QString& title) override;
    void tableView_didSelectRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    void popBackPicker();
    // Opens the phone's music library.
    void onDoneClick();

    // The list id shown: -1997 for the custom list, else the activity's or advertisement's.
    qint64 lastObjId() const { return _lastObjId; }
    plat::Button* btnIPod = nullptr;

    // The program's setup category while a background is picked (previews
    // count under it); never a kind of work.
    static constexpr int kSetupCategory = 4;

    // The advertisement's list id: the number before the first "|" of its link.
    static qint64 listIdOfAdLink(const QString& adlink);

private:
    bool keepList(qint64 listId, const TrackInfoPtr& trk);
    void showRows(const QVariantList& rows, bool partList);
    TrackInfoPtr noBackgroundRow(bool partList) const;

    ActivityInfoPtr _activityInfo;
    QPointer<CMDHelper> _cmdRing;
    QPointer<CMDHelper> _cmdGetPartlist;
    qint64 _lastObjId = 0;
    SetupCategoryHold _category;
    PageRingDIYDelegate* _delegate = nullptr;
};
