#pragma once

#include "account/MsgInfo.h"
#include "shell/PageBase.h"

#include <QFont>
#include <QPointer>

class AccountHomeController;

// The message page ("消息"): the message list newest first. A tap marks a
// message read and opens its ring-list column or web page; a swipe deletes
// it; leaving the page marks every message read and clears the count.
class MessageController : public PageBase, public plat::TableViewDataSource, public plat::TableViewDelegate
{
    Q_OBJECT
public:
    static inline const QString kNewColumn = QStringLiteral("新增栏目");

    explicit MessageController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void setAccountObject(AccountHomeController* home);
    void refreshMessage();
    void onCallBackGetMsgList();
    void buttonBackClick();

    // The column named in brackets in a message's text (greedy, on one line), or "新增栏目".
    static QString columnName(const QString& content);
    // A row shows at most this many lines of its text (at 282 points in the
    // 14-point font of the measure); a longer text is cut with "…".
    static constexpr int kMaxLines = 10;
    // The row height of a text: the height of its lines, as a text view
    // with insets of 4 points above and below shows them, plus 45.
    qreal rowHeightFor(const QString& content) const;

    int tableView_numberOfRowsInSection(plat::TableView*, int) override;
    plat::TableViewCell* tableView_cellForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    qreal tableView_heightForRowAtIndexPath(plat::TableView*, const plat::IndexPath& path) override;
    // Laying out every message's text on opening would cost far more than
    // the rows shown: the rows below the screen count as one line until seen.
    qreal tableView_estimatedHeightForRowAtIndexPath(plat::TableView*, const plat::IndexPath& path) override;
    void tableView_didSelectRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override;
    bool tableView_canEditRowAtIndexPath(plat::TableView*, const plat::IndexPath&) override { return true; }
    void tableView_commitEditingStyle_forRowAtIndexPath(plat::TableView* table, EditingStyle style,
                                                        const plat::IndexPath& path) override;

    plat::TableView* tableMessage = nullptr;

private:
    void openMessage(const MsgInfoPtr& message);
    void recolourVisibleRows();

    QPointer<AccountHomeController> _accountHome;
    QFont _measureFont;
    qreal _oneLineHeight = 0;
};
