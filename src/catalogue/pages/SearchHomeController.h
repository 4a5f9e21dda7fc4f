#pragma once

#include "catalogue/pages/HotTagCreate.h"
#include "catalogue/pages/PageBaseAlert.h"
#include "catalogue/pages/SearchFieldRules.h"
#include "catalogue/RecommendInfo.h"
#include "core/CMDHelper.h"

namespace plat {
class Label;
class ScrollView;
} // namespace plat

// The search page of the library: hot tags (slot "2") laid out as coloured
// buttons, or the paged results of search_content with the inline menu.
// The library home embeds it and lends it its search bar; standing alone
// it makes its own.
class SearchHomeController : public PageBaseAlert, public HotTagCreateDelegate
{
    Q_OBJECT
public:
    SearchHomeController();
    ~SearchHomeController() override;

    // The embedding page's search bar, given before the view loads.
    void useSearchBar(plat::TextField* field, plat::Button* clear, plat::Button* cancel);

    void viewDidLoad() override;
    // The page hears the ring-back tone manager while it shows.
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // The height of the page that shows on screen: its lists end there.
    void setVisibleHeight(qreal height);

    static void doSearch_searchText_resType(SearchHomeController* page, QObject* target, const QString& text,
                                            const QString& resType);
    void onCancelClick();
    void onClearClick();
    void onBgClick();
    void doSwitchDisplayWith_animation(plat::View* body, bool animated);
    void doLoadHotTag();
    void doSearch();

    void CallBackOnItemClick(const QString& text) override;
    void CallBackOnLoadFinished(double height) override;
    void CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd) override;
    void tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView* view) override;
    void tugRefreshTableFootDidTriggerRefresh(TugRefreshTableFootView* view) override;

    plat::View* viewContent = nullptr;
    plat::ScrollView* scrollHotTag = nullptr;
    plat::Label* lblNoData = nullptr;
    plat::View* _controlBg = nullptr;
    HotTagCreate* _hotTagCreate = nullptr;
    QList<RecommendInfoPtr> _hotTags;
    QString _curSearchText;
    QString _restype;
    QPointer<CMDHelper> _cmdHotTag;
    QPointer<CMDHelper> _cmdSearch;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool textFieldShouldReturn();
    void onTextEdited(const QString& text);
    void sendSearch(int start);
    void sendHotTags();
    qreal bodyHeight() const;

    QPointer<QObject> _embedder;
    SearchFieldRules _fieldRules;
    TugRefreshTableHeaderView* _tagHeader = nullptr;
    qreal _listHeight = 0;
};
