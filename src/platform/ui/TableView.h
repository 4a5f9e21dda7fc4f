#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

#include <QHash>
#include <QMultiHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <vector>

namespace plat {

class TableView;

// What a table shows. Pages implement it (a page is a QObject) and pass
// themselves to TableView::setDataSource.
class TableViewDataSource
{
public:
    enum class EditingStyle { None, Delete };
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView*) { return 1; }
    virtual int tableView_numberOfRowsInSection(TableView*, int) { return 0; }
    virtual TableViewCell* tableView_cellForRowAtIndexPath(TableView*, const IndexPath&) { return nullptr; }
    virtual QString tableView_titleForHeaderInSection(TableView*, int) { return QString(); }
    // Swipe-to-delete is offered for rows that answer true.
    virtual bool tableView_canEditRowAtIndexPath(TableView*, const IndexPath&) { return false; }
    virtual void tableView_commitEditingStyle_forRowAtIndexPath(TableView*, EditingStyle, const IndexPath&) {}
    // The section index at the right edge (empty: none).
    virtual QStringList sectionIndexTitlesForTableView(TableView*) { return {}; }
    virtual int tableView_sectionForSectionIndexTitle_atIndex(TableView*, const QString&, int index) { return index; }
};

// How a table looks and what taps do. Heights below 0 mean "the default".
class TableViewDelegate
{
public:
    virtual ~TableViewDelegate() = default;
    virtual qreal tableView_heightForRowAtIndexPath(TableView*, const IndexPath&) { return -1; }
    // Above 0: a row below the screen counts this until it first comes into
    // view, and only then is its height asked. Costly heights answer one.
    virtual qreal tableView_estimatedHeightForRowAtIndexPath(TableView*, const IndexPath&) { return -1; }
    virtual qreal tableView_heightForHeaderInSection(TableView*, int) { return -1; }
    // Owned by the table once given.
    virtual View* tableView_viewForHeaderInSection(TableView*, int) { return nullptr; }
    virtual void tableView_willDisplayCell_forRowAtIndexPath(TableView*, TableViewCell*, const IndexPath&) {}
    virtual void tableView_didSelectRowAtIndexPath(TableView*, const IndexPath&) {}
    virtual QString tableView_titleForDeleteConfirmationButtonForRowAtIndexPath(TableView*, const IndexPath&)
    {
        return QStringLiteral("删除");
    }
};

// A sectioned table on ScrollView: row heights per row, reusable cells (only
// the visible rows have cells), animated row insert and delete,
// swipe-to-delete and a section index.
//
//   table = new plat::TableView(view(), {0, 50, 320, 410});
//   table->setDataSource(this); table->setDelegate(this);   // this: a page
//   ... in tableView_cellForRowAtIndexPath:
//   auto* cell = static_cast<UCTrackCell*>(tv->dequeueReusableCell("UCTrackCell"));
//   if (!cell) cell = new UCTrackCell;     // the table takes it
//   ... after changing the rows:
//   table->deleteRowsAtIndexPaths({{0, 3}}, true);
class TableView : public ScrollView
{
    Q_OBJECT
public:
    enum class Style { Plain, Grouped };

    explicit TableView(QWidget* parent = nullptr, const QRectF& frame = QRectF(), Style style = Style::Plain);
    ~TableView() override;

    template <typename T>
    void setDataSource(T* source)
    {
        dataSourceGuard_ = source;
        dataSource_ = source;
    }
    template <typename T>
    void setDelegate(T* delegate)
    {
        delegateGuard_ = delegate;
        delegate_ = delegate;
    }

    Style style() const { return style_; }
    qreal rowHeight() const { return rowHeight_; }
    void setRowHeight(qreal height) { rowHeight_ = height; }
    // Placed above the first section / below the last; owned by the table.
    void setTableHeaderView(View* view);
    View* tableHeaderView() const { return tableHeader_; }
    void setTableFooterView(View* view);
    View* tableFooterView() const { return tableFooter_; }

    void reloadData();
    TableViewCell* dequeueReusableCell(const QString& identifier);

    int numberOfSections() const { return int(sections_.size()); }
    int numberOfRowsInSection(int section) const;
    QRectF rectForRowAtIndexPath(const IndexPath& path) const;
    QRectF rectForHeaderInSection(int section) const;
    // Invalid (section -1) when no row lies there; p in content coordinates.
    IndexPath indexPathForRowAtPoint(const QPointF& p) const;
    TableViewCell* cellForRowAtIndexPath(const IndexPath& path) const;
    IndexPath indexPathForCell(const TableViewCell* cell) const;
    QList<TableViewCell*> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    View* headerViewForSection(int section) const { return headers_.value(section); }

    // The data source already holds the new rows.
    void insertRowsAtIndexPaths(const QList<IndexPath>& paths, bool animated);
    void deleteRowsAtIndexPaths(const QList<IndexPath>& paths, bool animated);
    // Re-asks the rows' cells and heights.
    void reloadRowsAtIndexPaths(const QList<IndexPath>& paths);

    void selectRowAtIndexPath(const IndexPath& path);
    void deselectRowAtIndexPath(const IndexPath& path, bool animated);
    // Section -1 when none.
    IndexPath indexPathForSelectedRow() const;
    enum class ScrollPosition { Top, Middle, Bottom };
    void scrollToRowAtIndexPath(const IndexPath& path, ScrollPosition position, bool animated);
    // The row whose delete button shows; section -1 when none.
    IndexPath editingRow() const { return editing_; }
    void hideDeleteButton();

    static constexpr double rowAnimation = 0.3;

protected:
    void contentScrolled() override;
    bool beginHorizontalSwipe(const QPointF& at) override;
    void endHorizontalSwipe(qreal dx) override;
    void touchBegan(QWidget* target) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Section
    {
        qreal top = 0;
        qreal headerHeight = 0;
        std::vector<qreal> rowTops;
        std::vector<qreal> rowHeights;
        // The leading rows whose heights were asked; the others are estimates.
        int measured = 0;
    };

    TableViewDataSource* dataSource() const { return dataSourceGuard_ ? dataSource_ : nullptr; }
    TableViewDelegate* delegate() const { return delegateGuard_ ? delegate_ : nullptr; }
    void rebuildLayout();
    // Asks the heights of the estimated rows that begin above bottom.
    void measureRows(qreal bottom);
    // Measures the rows up to the row (-1: those above the section's header),
    // so that its place is exact.
    void measureThrough(int section, int row);
    void rebuildHeaders();
    void fill();
    void recycle(TableViewCell* cell);
    void place(TableViewCell* cell, const IndexPath& path, bool animated);
    void onCellTapped(TableViewCell* cell);
    void onDeleteTapped(TableViewCell* cell);
    void remap(const std::function<int(const IndexPath&)>& newRow, const QSet<IndexPath>& removed, bool animated);
    void layoutIndex();

    Style style_;
    qreal rowHeight_ = 44;
    QPointer<QObject> dataSourceGuard_;
    TableViewDataSource* dataSource_ = nullptr;
    QPointer<QObject> delegateGuard_;
    TableViewDelegate* delegate_ = nullptr;
    View* tableHeader_ = nullptr;
    View* tableFooter_ = nullptr;
    std::vector<Section> sections_;
    QHash<IndexPath, TableViewCell*> visible_;
    QMultiHash<QString, TableViewCell*> reuse_;
    QHash<int, View*> headers_;
    QSet<IndexPath> fadingIn_;
    IndexPath selected_{-1, -1};
    IndexPath editing_{-1, -1};
    bool swallowTap_ = false;
    View* index_ = nullptr;
};

} // namespace plat
