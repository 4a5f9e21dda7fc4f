/*
 * Shows the settings as a grouped table driven by a list of sections, each a list of row names.
 * viewDidLoad fills that list and builds the table, whose callbacks look up the name for a section
 * and row and let UCSettingCell turn it into a row. Whenever the page appears, the cache row is
 * bound again if it is on screen.
 */
#include "account/pages/HelpSetRingController.h"

#include "account/pages/UCSettingCell.h"

#include "core/Global.h"
#include "shell/TopBar.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace plat;

HelpSetRingController::HelpSetRingController(QObject* parent) : PageBase(parent) {}

void HelpSetRingController::initSettingData()
{
    // Two sections of one row each: the outer index is the section and the inner one the row.
    _maSetting = {{UCSettingCell::kCache}, {UCSettingCell::kOnlyWifi}};
}

void HelpSetRingController::viewDidLoad()
{
    PageBase::viewDidLoad();
    const qreal h = Global::maxContentScreenHeight();
    auto* bg = new ImageView(view(), QRectF(0, 0, 320, h));
    bg->setImageNamed(QStringLiteral("setting_bg.png"));
    TopBar::build(this, [this] { popBack(); });
    lblTopTitle->setFrame(QRectF(60, 0, 200, 50));
    lblTopTitle->setText(QStringLiteral("设置"));
    // Must come before reloadData, since the table takes its section and row counts from this
    // list.
    initSettingData();
    tableViewSetting = new TableView(view(), QRectF(0, 50, 320, h - 50), TableView::Style::Grouped);
    tableViewSetting->setBackgroundColor(Qt::transparent);
    tableViewSetting->setDataSource(this);
    tableViewSetting->setDelegate(this);
    tableViewSetting->reloadData();
}

void HelpSetRingController::viewDidAppear(bool animated)
{
    PageBase::viewDidAppear(animated);
    Global::trackPageview(QStringLiteral("系统设置/设置"));
    doLoadData();
}

void HelpSetRingController::doLoadData()
{
    // Goes through the visible cells alone: a row off the screen is bound by
    // tableView_cellForRowAtIndexPath when the table asks for it.
    for (TableViewCell* visible : tableViewSetting->visibleCells())
        if (auto* cell = qobject_cast<UCSettingCell*>(visible); cell && cell->getName() == UCSettingCell::kCache)
            cell->bindData(UCSettingCell::kCache);
}

int HelpSetRingController::tableView_numberOfRowsInSection(TableView*, int section)
{
    return int(_maSetting.value(section).size());
}

TableViewCell* HelpSetRingController::tableView_cellForRowAtIndexPath(TableView* table, const IndexPath& path)
{
    // The unchecked cast relies on this reuse identifier being used in this table for
    // UCSettingCell alone.
    auto* cell = static_cast<UCSettingCell*>(table->dequeueReusableCell(UCSettingCell::kReuseIdentifier));
    if (!cell)
        cell = new UCSettingCell;
    cell->bindData(_maSetting.value(path.section).value(path.row));
    return cell;
}

void HelpSetRingController::tableView_willDisplayCell_forRowAtIndexPath(TableView*, TableViewCell* cell,
                                                                        const IndexPath& path)
{
    // Passes the index of the section's last row, not the number of rows: a section of one row
    // gives 0.
    if (auto* row = qobject_cast<UCSettingCell*>(cell))
        row->configureForData_count(path, int(_maSetting.value(path.section).size()) - 1);
}

void HelpSetRingController::tableView_didSelectRowAtIndexPath(TableView* table, const IndexPath& path)
{
    table->deselectRowAtIndexPath(path, true);
}
