/*
 * Lists the messages of the shared MsgList and keeps their read state, the unread count and the
 * saved copy in step. The table callbacks work directly on the shared list, so a row number is an
 * index into it. A tap marks the message read, saves and then opens it by type; a deletion changes
 * the list before the table; leaving the page marks everything read. refreshMessage asks MsgList
 * for messages and reloads the table when the callback comes.
 */
#include "account/pages/MessageController.h"

#include "account/pages/AccountHomeController.h"
#include "account/pages/UCMessageCell.h"

#include "account/MsgList.h"
#include "core/Global.h"
#include "core/TrackInfo.h"
#include "platform/Outside.h"
#include "platform/Regex.h"
#include "shell/IRootPage.h"
#include "shell/TopBar.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextLines.h"

#include <QLoggingCategory>
#include <QUrl>

#include <cmath>

Q_LOGGING_CATEGORY(lcMsgPage, "ringclient.messages")

using namespace plat;

namespace {

// Returns the shared list itself and not a copy: removing an entry or setting hasRead through it
// changes what the whole program sees.
QList<MsgInfoPtr>& messages()
{
    return MsgList::instance()->getMsgList();
}

} // namespace

MessageController::MessageController(QObject* parent) : PageBase(parent), _measureFont(Fonts::system(14)) {}

void MessageController::viewDidLoad()
{
    PageBase::viewDidLoad();
    TopBar::build(this, [this] { buttonBackClick(); });
    lblTopTitle->setFrame(QRectF(60, 0, 200, 50));
    lblTopTitle->setText(QStringLiteral("消息"));
    const qreal h = Global::maxContentScreenHeight();
    tableMessage = new TableView(view(), QRectF(0, 50, 320, h - 50));
    tableMessage->setBackgroundColor(Qt::white);
    tableMessage->setDataSource(this);
    tableMessage->setDelegate(this);
}

void MessageController::viewWillAppear(bool animated)
{
    PageBase::viewWillAppear(animated);
    Global::trackPageview(QStringLiteral("系统设置/消息页"));
}

void MessageController::viewDidDisappear(bool animated)
{
    PageBase::viewDidDisappear(animated);
    // Setting the count tells the hub, which refreshes both badges.
    Global::setMessageUnreadCount(0);
    for (const MsgInfoPtr& message : std::as_const(messages()))
        message->hasRead = true;
    // The rows show it when the page is back: a row already read is not
    // reloaded by its tap, and its badge would stay green.
    if (tableMessage)
        tableMessage->reloadData();
    // Kept at once: a desktop quit does not pass through the background save.
    MsgList::instance()->saveToDisk();
}

void MessageController::setAccountObject(AccountHomeController* home)
{
    _accountHome = home;
}

void MessageController::buttonBackClick()
{
    // The home page is told after the pop; the pointer is a QPointer, so it reads as null if that
    // page has been destroyed.
    popBack();
    if (_accountHome)
        _accountHome->updateMessage();
}

void MessageController::refreshMessage()
{
    MsgList::instance()->getMsgListCallBack_action(Action::of(this, &MessageController::onCallBackGetMsgList));
    // Called for its effect: the table is created in viewDidLoad, so the view has to be loaded
    // before the next line uses it.
    view();
    tableMessage->reloadData();
}

void MessageController::onCallBackGetMsgList()
{
    // The answer may come while the page has no table yet.
    if (tableMessage)
        tableMessage->reloadData();
}

QString MessageController::columnName(const QString& content)
{
    // Group 1 is the text between the first "[" and the last "]": "[A] and [B]" gives "A] and [B".
    // With no brackets, or nothing between them, the result is kNewColumn.
    const QStringList groups = Regex::capture(QStringLiteral("\\[(.*)\\]"), content);
    const QString name = groups.value(1);
    return name.isEmpty() ? kNewColumn : name;
}

qreal MessageController::rowHeightFor(const QString& content) const
{
    return std::floor(TextLines(content, _measureFont, 282, kMaxLines).height() + 8 + 45);
}

int MessageController::tableView_numberOfRowsInSection(TableView*, int)
{
    return int(messages().size());
}

TableViewCell* MessageController::tableView_cellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    auto* cell = static_cast<UCMessageCell*>(table->dequeueReusableCell(UCMessageCell::kReuseIdentifier));
    if (!cell)
        cell = new UCMessageCell;
    // value() gives a null message for a row outside the list instead of failing.
    cell->bindData(messages().value(path.row));
    cell->setRowColor(path.row);
    return cell;
}

qreal MessageController::tableView_estimatedHeightForRowAtIndexPath(TableView*, const IndexPath&)
{
    // Measured at the first call and kept, since the table may ask for many rows; 0 means not
    // measured yet.
    if (_oneLineHeight <= 0)
        _oneLineHeight = rowHeightFor(QString());
    return _oneLineHeight;
}

qreal MessageController::tableView_heightForRowAtIndexPath(TableView*, const IndexPath& path)
{
    const MsgInfoPtr message = messages().value(path.row);
    return rowHeightFor(message ? message->mContent : QString());
}

void MessageController::tableView_didSelectRowAtIndexPath(TableView* table, const IndexPath& path)
{
    table->deselectRowAtIndexPath(path, false);
    const MsgInfoPtr message = messages().value(path.row);
    if (!message)
        return;
    // Only an unread message lowers the count, so tapping the same row again does not lower it
    // twice.
    if (!message->hasRead) {
        Global::setMessageUnreadCount(Global::getMessageUnreadCount() - 1);
        message->hasRead = true;
        table->reloadRowsAtIndexPaths({path});
        // Kept at once: a link for the system's browser leaves the page up,
        // and the program may be closed from there.
        MsgList::instance()->saveToDisk();
    }
    // Comes last, because opening may leave this page: by now the read mark is set and saved.
    openMessage(message);
}

void MessageController::openMessage(const MsgInfoPtr& message)
{
    // For types 1 and 2 mUrl holds a column number and not an address; a text that is no number
    // becomes 0.
    if (message->mType == 1 || message->mType == 2) {
        auto column = std::make_shared<TrackInfo>();
        column->partid = message->mUrl.toInt();
        column->cid = column->partid;
        column->type = message->mType;
        column->trkName = columnName(message->mContent);
        IRootPage::_root()->gotoNewRingListController_trk(column, parentController);
        return;
    }
    if (message->mType != 3 || message->mUrl.isEmpty())
        return;
    // For type 3, mBtype chooses the browser: 0 the one inside the program, 1 the system's. Other
    // values open nothing.
    if (message->mBtype == 0) {
        // Only web pages go into the in-app browser.
        const QString scheme = QUrl(message->mUrl).scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            qCWarning(lcMsgPage, "refused to open a message address with scheme \"%s\"", qPrintable(scheme));
            return;
        }
        Global::openInnerBrowser(message->mUrl);
    } else if (message->mBtype == 1) {
        plat::Outside::openUrl(message->mUrl);
    }
}

void MessageController::tableView_commitEditingStyle_forRowAtIndexPath(TableView* table, EditingStyle style,
                                                                      const IndexPath& path)
{
    if (style != EditingStyle::Delete || path.row < 0 || path.row >= messages().size())
        return;
    // Must be read before the removal below, while the row number still points at this message.
    if (!messages().at(path.row)->hasRead)
        Global::setMessageUnreadCount(Global::getMessageUnreadCount() - 1);
    // The list loses the message before the table drops the row, because the table's row count is
    // taken from this list.
    messages().removeAt(path.row);
    MsgList::instance()->saveToDisk();
    table->deleteRowsAtIndexPaths({path}, true);
    recolourVisibleRows();
}

void MessageController::recolourVisibleRows()
{
    // The colour depends on the row number, and the rows below a deleted one move up: after row 2
    // goes, the old row 3 is row 2 and needs that row's colour.
    for (const IndexPath& path : tableMessage->indexPathsForVisibleRows())
        if (auto* cell = qobject_cast<UCMessageCell*>(tableMessage->cellForRowAtIndexPath(path)))
            cell->setRowColor(path.row);
}
