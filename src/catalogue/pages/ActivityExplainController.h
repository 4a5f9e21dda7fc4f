#pragma once

#include "catalogue/ActivityInfo.h"
#include "catalogue/pages/PageBaseAlert.h"
#include "core/CMDHelper.h"

#include <QPointer>

namespace plat {
class WebView;
}

// An activity's rules: HTML text or an address from act_info, shown in a
// web view (kept in the activity, so a second visit asks nothing), and the
// join button while the activity runs.
class ActivityExplainController : public PageBaseAlert
{
    Q_OBJECT
public:
    explicit ActivityExplainController(QObject* parent = nullptr);
    ~ActivityExplainController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void bindData(const ActivityInfoPtr& activity);
    void doFillContent();
    void showLoaddingView();
    void showLoadFailView();
    void showWebBody();
    void onJoinClick();
    void delayCallAfterBindPhone();
    void gotoZoZoraCenter();
    void popBack();

    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;

    plat::View* viewContent = nullptr;
    plat::WebView* webBody = nullptr;
    plat::View* viewLoadding = nullptr;
    plat::View* viewLoadFail = nullptr;
    plat::Button* btnJoin = nullptr;
    QPointer<QWidget> lastView;
    ActivityInfoPtr _activityInfo;
    QPointer<CMDHelper> _cmdActInfo;

private:
    void showCentred(plat::View* v);
    void cancelRequest();
};
