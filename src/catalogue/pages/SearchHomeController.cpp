/*
 * Runs a search page with two bodies in one area, the hot tags and the result table. The return
 * key, a tapped tag, the clear button and the static entry all end in
 * doSwitchDisplayWith_animation, which shows one body and starts its loading. Requests are held in
 * _cmdHotTag and _cmdSearch, and both kinds of reply arrive in CMDCallback_data_cmd, told apart by
 * the command name. _curPageIndex tells a new result list from a further page. useSearchBar has to
 * come before viewDidLoad, which builds its own bar when no field was lent.
 */
#include "catalogue/pages/SearchHomeController.h"

#include "catalogue/pages/LibHomeController.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "core/setUtil.h"
#include "crbt/CRBTManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "playback/PlayUtil.h"

#include <QEvent>
#include <QLineEdit>

using namespace plat;

namespace {

const QString kHotTagPosition = QStringLiteral("2");

} // namespace

SearchHomeController::SearchHomeController() : PageBaseAlert(nullptr) {}

SearchHomeController::~SearchHomeController()
{
    // This page is the receiver of both commands, so a pending one is cut off before the page is
    // gone. The QPointers are null once a command has been deleted.
    if (_cmdHotTag)
        _cmdHotTag->cancelConnect();
    if (_cmdSearch)
        _cmdSearch->cancelConnect();
}

void SearchHomeController::useSearchBar(TextField* field, Button* clear, Button* cancel)
{
    txtSearch = field;
    btnSearchClear = clear;
    btnSearchCancel = cancel;
}

qreal SearchHomeController::bodyHeight() const
{
    // Serves both as the height of viewContent and as the least height of the tag content in
    // CallBackOnLoadFinished.
    return 410 + Global::adaptiveScreenHeith();
}

void SearchHomeController::viewDidLoad()
{
    PageBaseAlert::viewDidLoad();
    View* v = view();
    v->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
    if (!txtSearch) {
        // Standing alone: a search bar of its own.
        auto* bar = new View(v, QRectF(0, 0, 320, 50));
        auto* bg = new ImageView(bar, QRectF(0, 0, 320, 50));
        bg->setImageNamed(QStringLiteral("search_bar_bg.png"));
        txtSearch = new TextField(bar, QRectF(10, 9, 240, 32));
        txtSearch->setPlaceholder(QStringLiteral("搜索"));
        btnSearchClear = new Button(bar, QRectF(222, 13, 24, 24));
        btnSearchClear->setImage(QStringLiteral("search_clear.png"));
        btnSearchCancel = new Button(bar, QRectF(258, 9, 54, 32));
        btnSearchCancel->setBackgroundImage(QStringLiteral("cellmenu_btn.png"));
        btnSearchCancel->setBackgroundCaps(8, 8);
        btnSearchCancel->setTitle(QStringLiteral("取消"));
        btnSearchCancel->setTitleColor(Qt::white);
    }
    // The targets are added here for a lent bar and for the page's own alike.
    btnSearchClear->addTarget(Action::of(this, &SearchHomeController::onClearClick));
    btnSearchCancel->addTarget(Action::of(this, &SearchHomeController::onCancelClick));
    // Deleting the first character runs the same path as the clear button, so playback, request
    // and list are dealt with too.
    _fieldRules.attach(txtSearch, btnSearchClear, [this] { onClearClick(); });
    QLineEdit* edit = txtSearch->editor();
    // QLineEdit emits textEdited for the user's edits but not for setText, which is why code here
    // that calls setText follows it with _fieldRules.textWasSet().
    connect(edit, &QLineEdit::textEdited, this, &SearchHomeController::onTextEdited);
    connect(txtSearch, &TextField::returnPressed, this, [this] { textFieldShouldReturn(); });
    PlayUtil::addDelegate_forMode(this, _delegateName);

    viewContent = new View(v, QRectF(0, 50, 320, bodyHeight()));
    // A starting value: with an adaptive part of 0 the body is 410 high and the lists 310.
    // setVisibleHeight replaces it later.
    _listHeight = bodyHeight() - 100;
    const QRectF area(0, 0, 320, _listHeight);
    scrollHotTag = new ScrollView(viewContent, area);
    // An empty view under the tags that catches presses between them; eventFilter turns such a
    // press into onBgClick. It has to stay lowest or it would cover the tag buttons.
    _controlBg = new View(scrollHotTag->contentView(), QRectF(0, 0, 320, area.height()));
    _controlBg->installEventFilter(this);
    _controlBg->lower();
    _hotTagCreate = new HotTagCreate;
    _hotTagCreate->setParent(this);
    _hotTagCreate->setDelegate(this);
    // Placed a full height above the content's top edge, so it comes into sight only when the tags
    // are pulled down.
    _tagHeader = new TugRefreshTableHeaderView(scrollHotTag->contentView(),
                                               QRectF(0, -area.height(), v->frame().width(), area.height()));
    _tagHeader->setDelegate(this);
    connect(scrollHotTag, &ScrollView::didScroll, this, [this] {
        // Any scrolling of the tags ends editing. The refresh header is told only of negative
        // offsets, where the content is pulled past its top.
        txtSearch->resignFirstResponder();
        if (scrollHotTag->contentOffset().y() < 0)
            _tagHeader->tugRefreshScrollViewDidScroll(scrollHotTag);
    });
    connect(scrollHotTag, &ScrollView::didEndDragging, this, [this] {
        if (scrollHotTag->contentOffset().y() < 0)
            _tagHeader->tugRefreshScrollViewDidEndDragging(scrollHotTag);
    });
    makeTable(viewContent, area, 0, false);
    baseTableView->setBackgroundColor(_cellBackground);
    baseTableView->setHidden(true);
    lblNoData = new Label(viewContent, QRectF(0, 60, 320, 20));
    lblNoData->setText(QStringLiteral("暂无数据"));
    lblNoData->setTextColor(QColor(150, 150, 150));
    lblNoData->setAlignment(Qt::AlignCenter);
    lblNoData->setUserInteractionEnabled(false);
    lblNoData->setHidden(true);
}

bool SearchHomeController::eventFilter(QObject* watched, QEvent* event)
{
    // The press is only observed; the base class still decides whether the event goes on.
    if (watched == _controlBg && event->type() == QEvent::MouseButtonPress)
        onBgClick();
    return PageBaseAlert::eventFilter(watched, event);
}

// ---- The body ----

void SearchHomeController::doSwitchDisplayWith_animation(View* body, bool)
{
    // Both bodies are hidden first so that just the chosen one shows. The height comes from
    // _listHeight, as setVisibleHeight may have changed it. A body other than scrollHotTag starts
    // a search, so _curSearchText must be set before the table is asked for.
    scrollHotTag->setHidden(true);
    baseTableView->setHidden(true);
    body->setFrame(QRectF(0, 0, 320, _listHeight));
    body->setHidden(false);
    if (body == scrollHotTag)
        doLoadHotTag();
    else
        doSearch();
}

void SearchHomeController::viewDidAppear(bool animated)
{
    PageBaseAlert::viewDidAppear(animated);
    zetWatchEventObj(CRBTManager::instance());
}

void SearchHomeController::viewDidDisappear(bool animated)
{
    zetNoWatchEventObj(CRBTManager::instance());
    PageBaseAlert::viewDidDisappear(animated);
}

void SearchHomeController::setVisibleHeight(qreal height)
{
    // Called for its effect: the two bodies used below are created in viewDidLoad.
    view();
    // The 50 is the search bar's height, above viewContent. A visible height of 460 gives lists of
    // 410, and 30 gives 0 instead of a negative height.
    _listHeight = qMax<qreal>(0, height - 50);
    for (View* body : {static_cast<View*>(scrollHotTag), static_cast<View*>(baseTableView)})
        body->setFrame(QRectF(0, 0, 320, _listHeight));
}

void SearchHomeController::doLoadHotTag()
{
    // Tags once loaded are kept when the user comes back to them. A pull on the header calls
    // sendHotTags directly and so gets past this check.
    if (!_hotTags.isEmpty())
        return;
    lblNoData->setHidden(false);
    lblNoData->raise();
    sendHotTags();
}

void SearchHomeController::sendHotTags()
{
    // Cancelling the earlier request leaves one at a time to answer.
    if (_cmdHotTag)
        _cmdHotTag->cancelConnect();
    _cmdHotTag = CMDs::CMD_get_recommend_position_isCache_hasCache(this, kHotTagPosition, false, true);
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("加载热门标签..."), true);
}

void SearchHomeController::CallBackOnLoadFinished(double height)
{
    const qreal least = bodyHeight();
    // Keeps the content taller than bodyHeight even with few tags. With a body of 410, a height of
    // 300 or 410 becomes 411, while 600 stays 600. The background gets the same height, so presses
    // below the last tag are caught too.
    const qreal h = height <= least ? least + 1 : height;
    _controlBg->setFrame(QRectF(0, 0, 320, h));
    _controlBg->lower(); // behind the tags
    scrollHotTag->setContentSize(QSizeF(320, h));
}

// ---- Searching ----

void SearchHomeController::doSearch_searchText_resType(SearchHomeController* page, QObject* target,
                                                       const QString& text, const QString& resType)
{
    // Loads the view first, because the field, the button and both bodies are used below.
    page->view();
    // Kept for onCancelClick, which hands control back to this object if it is the library home.
    page->_embedder = target;
    page->_curSearchText = text;
    page->_restype = resType;
    if (!text.isEmpty()) {
        page->btnSearchClear->setHidden(false);
        page->doSwitchDisplayWith_animation(page->baseTableView, false);
    } else {
        page->txtSearch->becomeFirstResponder();
        page->btnSearchClear->setHidden(true);
        page->doSwitchDisplayWith_animation(page->scrollHotTag, false);
    }
}

bool SearchHomeController::textFieldShouldReturn()
{
    const QString text = _fieldRules.submitted();
    // Empty also covers the offline case, where submitted has already told the user. The old
    // _curSearchText and the body on screen then stay as they were.
    if (text.isEmpty())
        return false;
    _curSearchText = text;
    doSwitchDisplayWith_animation(baseTableView, false);
    return false;
}

void SearchHomeController::CallBackOnItemClick(const QString& text)
{
    // Checked before anything changes, so that offline the field's text and the tags stay in
    // place.
    if (!setUtil::canConnectNet()) {
        txtSearch->resignFirstResponder();
        showLoading_noticeDetail_autoHidde(false, offlineText(QStringLiteral("处于离线状态，无法搜索")), true);
        return;
    }
    txtSearch->setText(text);
    // Without this the next keystroke would be compared with the text from before the tag was
    // tapped.
    _fieldRules.textWasSet();
    _curSearchText = text;
    txtSearch->resignFirstResponder();
    doSwitchDisplayWith_animation(baseTableView, false);
}

void SearchHomeController::doSearch()
{
    // Needed although the callers for the return key and the tags check too:
    // doSearch_searchText_resType comes here with no check of its own.
    if (!setUtil::canConnectNet()) {
        showLoading_noticeDetail_autoHidde(false, offlineText(QStringLiteral("当前处于离线状态，无法搜索")), true);
        return;
    }
    const QString category = Global::getCurrentSetupCategoryName();
    Global::trackPageview(QStringLiteral("设置铃声/设置%1/%2搜索/搜索结果页").arg(category, category));
    PlayUtil::stop();
    _lastRowIdx = 0;
    _listData.clear();
    baseTableView->reloadData();
    // Reset before the request goes out, since the reply handler takes index 0 to mean a new list.
    _curPageIndex = 0;
    // A search still in flight is dropped unanswered: its toast goes with it.
    if (_cmdSearch)
        hiddeLoad_anyway();
    sendSearch(0);
    // Shown without auto-hiding; the reply handler hides it on success and puts the failure toast
    // in its place otherwise.
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在搜索..."), false);
}

// start counts records, not pages. A search still pending is cancelled first, so its late reply
// can't mix with the new list.
void SearchHomeController::sendSearch(int start)
{
    if (_cmdSearch)
        _cmdSearch->cancelConnect();
    _cmdSearch = CMDs::CMD_search_content_key_keytype_restype_start_records_isCache_hasCache(
        this, _curSearchText, QStringLiteral("1,2"), _restype, start, kPageSize, false, true);
}

void SearchHomeController::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // Released on the way out: cmd and data belong to it.
    const std::unique_ptr<CMDHelper> done(request);
    if (cmd == QLatin1String("get_recommend")) {
        if (replyIsOk(data)) {
            // A failed reply keeps the tags already held. A good reply with an empty list empties
            // _hotTags, so doLoadHotTag will ask again next time, but it leaves the buttons and
            // the "no data" label as they are.
            _hotTags = RecommendInfo::getListAppJson(replyData(data).value(QStringLiteral("list")));
            if (!_hotTags.isEmpty()) {
                QStringList names;
                for (const RecommendInfoPtr& r : std::as_const(_hotTags))
                    names << r->rName;
                _hotTagCreate->doCreateWithArr_onView(names, scrollHotTag->contentView());
                lblNoData->setHidden(true);
            }
        }
        // Runs for success and failure alike, or the header would stay open after a failed
        // refresh.
        hiddeLoad_anyway();
        _reloading_h = false;
        _tagHeader->tugRefreshScrollViewDataSourceDidFinishedLoading(scrollHotTag);
        return;
    }
    if (cmd != QLatin1String("search_content"))
        return;
    // Read before takeRingPage handles the reply. Playback is stopped only for a new list; loading
    // a further page lets the current tone play on.
    const bool firstPage = _curPageIndex == 0;
    if (replyIsOk(data)) {
        if (firstPage)
            PlayUtil::stop();
        takeRingPage(data, true);
        lblNoData->setHidden(_totalCount != 0);
        lblNoData->raise();
        resetRefreshFootView(_haveMoreData);
        baseTableView->reloadData();
        reSetRefreshFoot();
        Global::trackEvent_action_label(QStringLiteral("铃声搜索成功"), QString(), QStringLiteral("用户输入"));
        hiddeLoad_anyway();
    } else {
        // A failure leaves the rows already shown and resets the foot so that it can be pulled
        // again.
        reSetRefreshFoot();
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("搜索失败，请重试"), true);
        const QString msg = data.toMap().value(QStringLiteral("msg")).toString();
        Global::trackEvent_action_label(QStringLiteral("铃声搜索失败"), QStringLiteral("%1+%2").arg(_curSearchText, msg),
                                        QStringLiteral("用户输入"));
    }
    unlockView();
}

// ---- Paging ----

void SearchHomeController::tugRefreshTableFootDidTriggerRefresh(TugRefreshTableFootView*)
{
    if (refusedOffline(Pull::Foot))
        return;
    _reloading_f = true;
    // The offset follows from the pages taken so far: with a page size of 20 and an index of 2,
    // the next request starts at record 40.
    sendSearch(_curPageIndex * kPageSize);
}

void SearchHomeController::tugRefreshTableHeaderDidTriggerRefresh(TugRefreshTableHeaderView*)
{
    if (!setUtil::canConnectNet()) {
        // Offline there is no reply to close the header, so a timer bound to this page does it
        // after half a second.
        MainThread::callLater(this, 500, [this] {
            _reloading_h = false;
            _tagHeader->tugRefreshScrollViewDataSourceDidFinishedLoading(scrollHotTag);
        });
        showLoading_noticeDetail_autoHidde(false, offlineText(), true);
        return;
    }
    _reloading_h = true;
    sendHotTags();
}

// ---- The field ----

void SearchHomeController::onTextEdited(const QString& text)
{
    _fieldRules.edited(text);
}

void SearchHomeController::onClearClick()
{
    PlayUtil::stop();
    txtSearch->setText(QString());
    _fieldRules.textWasSet();
    // The pending search is cancelled before the tags return; its reply would otherwise fill the
    // hidden table and change the "no data" label over the tags.
    if (_cmdSearch)
        _cmdSearch->cancelConnect();
    forceHiddeLoad();
    _lastRowIdx = 0;
    _listData.clear();
    baseTableView->reloadData();
    lblNoData->setHidden(true);
    txtSearch->becomeFirstResponder();
    doSwitchDisplayWith_animation(scrollHotTag, false);
}

// Goes further than onClearClick: it also drops the hot tag request, forgets the search text and
// ends editing. The body on screen is not switched here; that is left to the library home.
// SetAsActions calls this as well after setting a friend's tone.
void SearchHomeController::onCancelClick()
{
    PlayUtil::stop();
    if (_cmdHotTag)
        _cmdHotTag->cancelConnect();
    if (_cmdSearch)
        _cmdSearch->cancelConnect();
    forceHiddeLoad();
    _curSearchText.clear();
    txtSearch->setText(QString());
    _fieldRules.textWasSet();
    txtSearch->resignFirstResponder();
    // The cast gives null when there is no embedder, when it has been deleted or when it is
    // another kind of object, and then nothing more happens.
    if (auto* home = qobject_cast<LibHomeController*>(_embedder.data()))
        home->doCancelSearch();
}

void SearchHomeController::onBgClick()
{
    txtSearch->resignFirstResponder();
}
