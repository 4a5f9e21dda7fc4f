/*
 * Lays out a sectioned table and keeps cells for the rows on screen. rebuildLayout asks the data
 * source and delegate for counts and heights and stores the row positions in sections_; the rect
 * and hit-test methods read that cache. fill turns the cache and the scroll offset into cells:
 * rows that left go to reuse_, rows that arrived go into visible_. Reloads, row edits and resizes
 * rebuild the layout first and call fill last, while plain scrolling calls fill alone. visible_,
 * selected_ and editing_ hold paths in the current row numbering, so inserts and deletes renumber
 * or clear them in remap.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace plat {

namespace {

constexpr qreal indexWidth = 20;

// The section index at the right edge: titles spread over the height; a touch
// or a drag over them jumps to the section.
class SectionIndex : public View
{
public:
    SectionIndex(QWidget* parent, std::function<void(int)> jump) : View(parent), jump_(std::move(jump)) {}

    void setTitles(const QStringList& titles)
    {
        titles_ = titles;
        update();
    }

    int indexAt(qreal y) const
    {
        if (titles_.isEmpty())
            return -1;
        // With 10 titles over a height of 400, each gets 40, so y = 130 gives 3. A drag may leave
        // the strip, so the result is held to the first or last title.
        return qBound(0, int(y / (frame().height() / titles_.size())), int(titles_.size()) - 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(Fonts::bold(11));
        p.setPen(QColor(95, 105, 120));
        const qreal h = frame().height() / qMax<qsizetype>(1, titles_.size());
        for (int i = 0; i < titles_.size(); ++i)
            p.drawText(QRectF(0, i * h, frame().width(), h), Qt::AlignCenter, titles_.at(i));
    }
    void mousePressEvent(QMouseEvent* e) override { touch(e); }
    void mouseMoveEvent(QMouseEvent* e) override { touch(e); }
    // Accepted so that Qt does not hand the release on to the parent widget.
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

private:
    void touch(QMouseEvent* e)
    {
        e->accept();
        const int i = indexAt(e->position().y());
        if (i >= 0)
            jump_(i);
    }

    QStringList titles_;
    std::function<void(int)> jump_;
};

} // namespace

TableView::TableView(QWidget* parent, const QRectF& frame, Style style) : ScrollView(parent, frame), style_(style)
{
    index_ = new SectionIndex(this, [this](int i) {
        TableViewDataSource* ds = dataSource();
        if (!ds)
            return;
        const QStringList titles = ds->sectionIndexTitlesForTableView(this);
        // The titles are asked afresh, so there may be fewer than the strip was drawn with.
        if (i >= titles.size())
            return;
        const int section = ds->tableView_sectionForSectionIndexTitle_atIndex(this, titles.at(i), i);
        if (section < 0 || section >= numberOfSections())
            return;
        // Estimated rows above the section would make its top inexact, so they are measured before
        // top is read.
        measureThrough(section, -1);
        // The lower bound is applied last, so it wins if the content is too short to scroll.
        const qreal y = qMin(sections_[section].top, maximumOffset().y());
        setContentOffset(QPointF(contentOffset().x(), qMax(minimumOffset().y(), y)));
    });
    index_->hide();
}

TableView::~TableView() = default;

void TableView::setTableHeaderView(View* view)
{
    delete tableHeader_;
    tableHeader_ = view;
    if (view)
        contentView()->addSubview(view);
    // The layout takes the height from the view's own frame and replaces just its position and
    // width, so the view needs its height before it is passed in.
    rebuildLayout();
    fill();
}

void TableView::setTableFooterView(View* view)
{
    delete tableFooter_;
    tableFooter_ = view;
    if (view)
        contentView()->addSubview(view);
    rebuildLayout();
    fill();
}

// Answers from the last layout, not from the data source, so a changed row count shows here after
// the next rebuildLayout.
int TableView::numberOfRowsInSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return 0;
    return int(sections_[section].rowTops.size());
}

// Walks down the table with a running y and records where everything lies. Header views that
// already exist are moved here, but new ones are made in rebuildHeaders.
void TableView::rebuildLayout()
{
    sections_.clear();
    TableViewDataSource* ds = dataSource();
    TableViewDelegate* dg = delegate();
    qreal y = tableHeader_ ? tableHeader_->frame().height() : 0;
    const qreal shownBottom = contentOffset().y() + frame().height();
    if (tableHeader_)
        tableHeader_->setFrame(QRectF(0, 0, frame().width(), tableHeader_->frame().height()));
    const int count = ds ? ds->numberOfSectionsInTableView(this) : 0;
    for (int s = 0; s < count; ++s) {
        Section sec;
        sec.top = y;
        qreal header = dg ? dg->tableView_heightForHeaderInSection(this, s) : -1;
        // A negative height asks for the default: 36 or 10 in a grouped table, 22 or 0 in a plain
        // one, with or without a title.
        if (header < 0) {
            const bool titled = !ds->tableView_titleForHeaderInSection(this, s).isEmpty();
            header = style_ == Style::Grouped ? (titled ? 36 : 10) : (titled ? 22 : 0);
        }
        sec.headerHeight = header;
        y += header;
        const int rows = qMax(0, ds->tableView_numberOfRowsInSection(this, s));
        sec.rowTops.reserve(rows);
        sec.rowHeights.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            const IndexPath path{s, r};
            // Rows that begin on or above the screen need exact heights at once. With offset 0,
            // height 410 and rows of 44, row 9 begins at 396 and is asked; row 10 begins at 440
            // and may be estimated.
            const qreal estimate = dg && y >= shownBottom ? dg->tableView_estimatedHeightForRowAtIndexPath(this, path) : -1;
            qreal h = estimate > 0 ? estimate : dg ? dg->tableView_heightForRowAtIndexPath(this, path) : -1;
            if (h < 0)
                h = rowHeight_;
            // Counts the unbroken run of exact rows from the section's start. An exact row after
            // an estimated one does not count, and measureRows will ask its height again.
            if (estimate <= 0 && sec.measured == r)
                ++sec.measured;
            sec.rowTops.push_back(y);
            sec.rowHeights.push_back(h);
            y += h;
        }
        if (style_ == Style::Grouped && s == count - 1)
            y += 10;
        sections_.push_back(std::move(sec));
    }
    if (tableFooter_) {
        tableFooter_->setFrame(QRectF(0, y, frame().width(), tableFooter_->frame().height()));
        y += tableFooter_->frame().height();
    }
    // A section may have vanished since the headers were made, so keys past the new count are
    // skipped.
    for (auto it = headers_.begin(); it != headers_.end(); ++it)
        if (it.key() < numberOfSections())
            it.value()->setFrame(rectForHeaderInSection(it.key()));
    setContentSize(QSizeF(frame().width(), y));
    layoutIndex();
}

void TableView::measureRows(qreal bottom)
{
    TableViewDelegate* dg = delegate();
    const auto pending = std::find_if(sections_.begin(), sections_.end(),
                                      [](const Section& s) { return s.measured < int(s.rowTops.size()); });
    // Since rows are measured in order, the first pending row is the highest one; if it begins at
    // or below bottom there is nothing to do.
    if (!dg || pending == sections_.end() || pending->rowTops[pending->measured] >= bottom)
        return;
    // Rows are measured in order, so every row above bottom is exact and only
    // what lies below the measured rows moves.
    qreal shift = 0;
    for (int s = int(pending - sections_.begin()); s < numberOfSections(); ++s) {
        Section& sec = sections_[s];
        sec.top += shift;
        for (int r = 0; r < int(sec.rowTops.size()); ++r) {
            // The shift gathered so far is applied before the comparison with bottom. Take pending
            // rows at 440, 484 and 528, estimated at 44, and bottom 500: the first turns out to be
            // 60, so shift is 16, the second lands on 500 and stays estimated, and the third moves
            // to 544.
            sec.rowTops[r] += shift;
            if (r != sec.measured || sec.rowTops[r] >= bottom)
                continue;
            qreal h = dg->tableView_heightForRowAtIndexPath(this, IndexPath{s, r});
            if (h < 0)
                h = rowHeight_;
            shift += h - sec.rowHeights[r];
            sec.rowHeights[r] = h;
            ++sec.measured;
        }
    }
    // Without a net shift the headers, footer and content size are still right.
    if (shift == 0)
        return;
    for (auto it = headers_.begin(); it != headers_.end(); ++it)
        if (it.key() < numberOfSections())
            it.value()->setFrame(rectForHeaderInSection(it.key()));
    if (tableFooter_)
        tableFooter_->setFrame(tableFooter_->frame().translated(0, shift));
    setContentSize(QSizeF(contentSize().width(), contentSize().height() + shift));
}

// The caller must pass a section and row that exist, since both index the vectors unchecked. With
// row -1 the section's own rows never count as pending.
void TableView::measureThrough(int section, int row)
{
    auto pending = [&] {
        for (int s = 0; s < section; ++s)
            if (sections_[s].measured < int(sections_[s].rowTops.size()))
                return true;
        const Section& sec = sections_[section];
        return sec.measured <= row && sec.measured < int(sec.rowTops.size());
    };
    // Each round measures at least the first estimated row, which lies above the target.
    while (delegate() && pending()) {
        const Section& sec = sections_[section];
        // The target is read again in every round because measuring moves it. With 21 rows
        // estimated at 50 but really 100 high, row 20 ends at 1050 at first; the first round
        // measures rows 0 to 10, after which it ends at 1600 and a second round is needed.
        const qreal target = row >= 0 ? sec.rowTops[row] + sec.rowHeights[row] : sec.top;
        // The extra 1 puts the bound past a pending row that begins exactly at the target, which a
        // row of height 0 can do; otherwise the loop would not advance.
        measureRows(target + 1);
    }
}

// Needs a fresh layout, since it reads headerHeight and the header rects. The old views are
// deleted, so pointers from headerViewForSection do not outlive a reload.
void TableView::rebuildHeaders()
{
    qDeleteAll(headers_);
    headers_.clear();
    TableViewDataSource* ds = dataSource();
    TableViewDelegate* dg = delegate();
    for (int s = 0; s < numberOfSections(); ++s) {
        if (sections_[s].headerHeight <= 0)
            continue;
        View* header = dg ? dg->tableView_viewForHeaderInSection(this, s) : nullptr;
        const QString title = ds ? ds->tableView_titleForHeaderInSection(this, s) : QString();
        // The delegate's view wins; a label is made just for a title without one. A section with
        // neither keeps its header space but has no view.
        if (!header && !title.isEmpty()) {
            auto* label = new Label;
            label->setText(QStringLiteral("  ") + title);
            label->setFont(Fonts::bold(style_ == Style::Grouped ? 17 : 14));
            label->setTextColor(style_ == Style::Grouped ? QColor(76, 86, 108) : Qt::white);
            if (style_ == Style::Plain)
                label->setBackgroundColor(QColor(144, 159, 170, 230));
            header = label;
        }
        if (!header)
            continue;
        contentView()->addSubview(header);
        header->setFrame(rectForHeaderInSection(s));
        headers_.insert(s, header);
    }
}

// Gives a null rect for a path outside the layout. fill and scrollToRowAtIndexPath rely on this to
// recognise rows that do not exist.
QRectF TableView::rectForRowAtIndexPath(const IndexPath& path) const
{
    if (path.section < 0 || path.section >= numberOfSections() || path.row < 0
        || path.row >= numberOfRowsInSection(path.section))
        return QRectF();
    const Section& s = sections_[path.section];
    return QRectF(0, s.rowTops[path.row], frame().width(), s.rowHeights[path.row]);
}

QRectF TableView::rectForHeaderInSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return QRectF();
    return QRectF(0, sections_[section].top, frame().width(), sections_[section].headerHeight);
}

IndexPath TableView::indexPathForRowAtPoint(const QPointF& p) const
{
    for (int s = 0; s < numberOfSections(); ++s) {
        const Section& sec = sections_[s];
        // Finds the first row that begins below the point; the one before it is the candidate.
        // With tops 22, 66 and 110, y = 70 stops at 110 and yields row 1.
        const auto it = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), p.y());
        if (it == sec.rowTops.begin())
            continue;
        const int r = int(it - sec.rowTops.begin()) - 1;
        // The candidate may end above the point, as when the point lies on a later section's
        // header, so its bottom is checked too. The x coordinate plays no part.
        if (p.y() < sec.rowTops[r] + sec.rowHeights[r])
            return IndexPath{s, r};
    }
    return IndexPath{-1, -1};
}

// Null for a row that is off the screen, even if the row exists.
TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& path) const
{
    return visible_.value(path);
}

IndexPath TableView::indexPathForCell(const TableViewCell* cell) const
{
    for (auto it = visible_.constBegin(); it != visible_.constEnd(); ++it)
        if (it.value() == cell)
            return it.key();
    return IndexPath{-1, -1};
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const
{
    QList<IndexPath> paths = visible_.keys();
    // QHash has no order of its own, so the paths are sorted to run from top to bottom;
    // visibleCells depends on this.
    std::sort(paths.begin(), paths.end());
    return paths;
}

QList<TableViewCell*> TableView::visibleCells() const
{
    QList<TableViewCell*> cells;
    for (const IndexPath& p : indexPathsForVisibleRows())
        cells.append(visible_.value(p));
    return cells;
}

// Takes the cell out of the pool, still hidden and still a child of the content view. It counts as
// visible once fill has put it under a path.
TableViewCell* TableView::dequeueReusableCell(const QString& identifier)
{
    const auto it = reuse_.find(identifier);
    if (it == reuse_.end())
        return nullptr;
    TableViewCell* cell = it.value();
    reuse_.erase(it);
    cell->setAlpha(1.0);
    cell->prepareForReuse();
    return cell;
}

// Puts a cell in the pool but leaves visible_ alone, so callers must drop its entry themselves.
// Animations are stopped first, or they would go on changing a cell that may soon show another
// row.
void TableView::recycle(TableViewCell* cell)
{
    Animation::stopAll(cell);
    cell->hide();
    cell->hideDeleteButton();
    cell->setSelected(false);
    cell->setHighlighted(false);
    reuse_.insert(cell->reuseIdentifier(), cell);
}

// Reads the target from the current layout, so rebuildLayout must have run since the rows changed.
void TableView::place(TableViewCell* cell, const IndexPath& path, bool animated)
{
    const QRectF to = rectForRowAtIndexPath(path);
    if (animated)
        Animation::frame(cell, to, rowAnimation);
    else
        cell->setFrame(to);
}

void TableView::reloadData()
{
    // Must come before visible_ is emptied, because the cell with the button is found through it.
    hideDeleteButton();
    for (TableViewCell* cell : std::as_const(visible_))
        recycle(cell);
    visible_.clear();
    selected_ = IndexPath{-1, -1};
    rebuildLayout();
    rebuildHeaders();
    // Waits for the new content size, and fill in turn needs the corrected offset to pick the
    // right rows.
    keepOffsetInside();
    fill();
}

void TableView::contentScrolled()
{
    fill();
}

void TableView::resizeEvent(QResizeEvent* event)
{
    ScrollView::resizeEvent(event);
    rebuildLayout();
    fill();
}

// Brings the cells into line with the scroll offset. Rows that already have a cell are left as
// they are, so repeated calls ask the data source just for what is missing.
void TableView::fill()
{
    TableViewDataSource* ds = dataSource();
    const qreal top = contentOffset().y();
    const qreal bottom = top + frame().height();
    // Done before any rect is read, so that new cells are placed by measured heights rather than
    // estimates.
    measureRows(bottom);
    // Rows leaving the screen give their cells back.
    for (auto it = visible_.begin(); it != visible_.end();) {
        const QRectF r = rectForRowAtIndexPath(it.key());
        // A null rect means the row no longer exists. A row that merely touches the screen edge
        // counts as gone.
        if (r.isNull() || r.bottom() <= top || r.top() >= bottom) {
            recycle(it.value());
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    if (!ds)
        return;
    for (int s = 0; s < numberOfSections(); ++s) {
        const Section& sec = sections_[s];
        // Starts at the last row beginning at or above the top edge: with rows of 44 and top 100
        // that is row 2, which begins at 88. A section lying wholly below the edge starts at row
        // 0.
        auto first = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), top);
        int r = first == sec.rowTops.begin() ? 0 : int(first - sec.rowTops.begin()) - 1;
        for (; r < int(sec.rowTops.size()) && sec.rowTops[r] < bottom; ++r) {
            const IndexPath path{s, r};
            // In a section already scrolled past, the starting row ends above the screen and must
            // not get a cell.
            if (sec.rowTops[r] + sec.rowHeights[r] <= top || visible_.contains(path))
                continue;
            TableViewCell* cell = ds->tableView_cellForRowAtIndexPath(this, path);
            // The row stays out of visible_, so the data source is asked for it again at the next
            // fill.
            if (!cell)
                continue;
            // True for a new cell; a reused one kept its parent and connections. Connecting it
            // again would deliver every tap twice.
            if (cell->parentWidget() != contentView()) {
                contentView()->addSubview(cell);
                connect(cell, &TableViewCell::tapped, this, &TableView::onCellTapped);
                connect(cell, &TableViewCell::deleteTapped, this, &TableView::onDeleteTapped);
            }
            cell->setFrame(rectForRowAtIndexPath(path));
            // The selection is kept by path, not by cell, since recycle clears the cell's own
            // state.
            cell->setSelected(path == selected_);
            cell->show();
            cell->raise();
            visible_.insert(path, cell);
            if (fadingIn_.remove(path)) {
                cell->setAlpha(0);
                Animation::alpha(cell, 1.0, rowAnimation);
            }
            if (TableViewDelegate* dg = delegate())
                dg->tableView_willDisplayCell_forRowAtIndexPath(this, cell, path);
        }
    }
    // New cells were raised above their siblings, so the headers are put back on top, and then the
    // index.
    for (View* header : std::as_const(headers_))
        header->raise();
    index_->raise();
}

// Carries cells, selection and layout over to a new row numbering. newRow maps an old path to its
// new row within the same section; removed holds old paths. The data source must already hold the
// new rows, since rebuildLayout asks it for the counts.
void TableView::remap(const std::function<int(const IndexPath&)>& newRow, const QSet<IndexPath>& removed,
                      bool animated)
{
    hideDeleteButton();
    QHash<IndexPath, TableViewCell*> moved;
    for (auto it = visible_.constBegin(); it != visible_.constEnd(); ++it) {
        TableViewCell* cell = it.value();
        if (removed.contains(it.key())) {
            if (animated) {
                // The cell has left visible_ but enters the pool only when the fade ends, so it
                // cannot be reused while still showing. The guard covers a cell destroyed in the
                // meantime.
                QPointer<TableViewCell> guard(cell);
                Animation::alpha(cell, 0.0, rowAnimation, Animation::Curve::EaseInOut, [this, guard](bool) {
                    if (guard) {
                        guard->setAlpha(1.0);
                        recycle(guard);
                    }
                });
            } else {
                recycle(cell);
            }
            continue;
        }
        moved.insert(IndexPath{it.key().section, newRow(it.key())}, cell);
    }
    if (selected_.section >= 0)
        selected_ = removed.contains(selected_) ? IndexPath{-1, -1} : IndexPath{selected_.section, newRow(selected_)};
    // The cells are filed under their new paths before place looks up the new rects, which makes
    // each one move from its old position to its new one.
    visible_ = moved;
    rebuildLayout();
    for (auto it = visible_.constBegin(); it != visible_.constEnd(); ++it)
        place(it.value(), it.key(), animated);
    keepOffsetInside(animated);
    fill();
}

void TableView::insertRowsAtIndexPaths(const QList<IndexPath>& paths, bool animated)
{
    QHash<int, QList<int>> bySection;
    for (const IndexPath& p : paths)
        bySection[p.section].append(p.row);
    // The paths are positions in the finished table, so they must be applied in ascending order.
    // With 1 and 3 inserted, old row 2 becomes 3 because of the 1, then 4 because of the 3; in
    // reverse order it would stop at 3.
    for (auto& rows : bySection)
        std::sort(rows.begin(), rows.end());
    if (animated)
        for (const IndexPath& p : paths)
            fadingIn_.insert(p);
    remap([&bySection](const IndexPath& old) {
        int row = old.row;
        for (int inserted : bySection.value(old.section))
            if (inserted <= row)
                ++row;
        return row;
    }, {}, animated);
    // fill takes out the paths it fades in. Those left over are off the screen and must not fade
    // when scrolled to later.
    fadingIn_.clear();
}

void TableView::deleteRowsAtIndexPaths(const QList<IndexPath>& paths, bool animated)
{
    const QSet<IndexPath> removed(paths.begin(), paths.end());
    // Here the paths use the old numbering, so their order does not matter: with 1 and 3 deleted,
    // old row 4 becomes 2. Every listed path is subtracted, so each should appear once.
    remap([&paths](const IndexPath& old) {
        int row = old.row;
        for (const IndexPath& p : paths)
            if (p.section == old.section && p.row < old.row)
                --row;
        return row;
    }, removed, animated);
}

void TableView::reloadRowsAtIndexPaths(const QList<IndexPath>& paths)
{
    // Taking the cell out of visible_ is what makes fill ask the data source for the row again.
    for (const IndexPath& p : paths)
        if (TableViewCell* cell = visible_.take(p))
            recycle(cell);
    rebuildLayout();
    // A reloaded row may have a new height: the rows below it move.
    for (auto it = visible_.cbegin(); it != visible_.cend(); ++it)
        it.value()->setFrame(rectForRowAtIndexPath(it.key()));
    keepOffsetInside();
    fill();
}

// Does not tell the delegate; onCellTapped does that for real taps. A row off the screen may be
// selected too, and fill marks its cell when it appears.
void TableView::selectRowAtIndexPath(const IndexPath& path)
{
    if (TableViewCell* old = visible_.value(selected_))
        old->setSelected(false);
    selected_ = path;
    if (TableViewCell* cell = visible_.value(path))
        cell->setSelected(true);
}

void TableView::deselectRowAtIndexPath(const IndexPath& path, bool animated)
{
    Q_UNUSED(animated);
    // A path that is not the selected one leaves the selection untouched.
    if (path != selected_)
        return;
    if (TableViewCell* cell = visible_.value(path))
        cell->setSelected(false);
    selected_ = IndexPath{-1, -1};
}

IndexPath TableView::indexPathForSelectedRow() const
{
    return selected_;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& path, ScrollPosition position, bool animated)
{
    // measureThrough does not check its arguments, so a missing row must be turned away first.
    if (rectForRowAtIndexPath(path).isNull())
        return;
    measureThrough(path.section, path.row);
    // Read after measuring, which may have moved the row. For a row at 440 of height 44 in a view
    // of 410, Top gives 440, Middle 257 and Bottom 74.
    const QRectF r = rectForRowAtIndexPath(path);
    qreal y = r.top();
    if (position == ScrollPosition::Middle)
        y = r.center().y() - frame().height() / 2;
    else if (position == ScrollPosition::Bottom)
        y = r.bottom() - frame().height();
    y = qBound(minimumOffset().y(), y, maximumOffset().y());
    setContentOffset(QPointF(contentOffset().x(), y), animated);
}

void TableView::onCellTapped(TableViewCell* cell)
{
    // touchBegan sets this when the same touch has just put a delete button away; such a tap must
    // not select the row as well.
    if (swallowTap_) {
        swallowTap_ = false;
        return;
    }
    const IndexPath path = indexPathForCell(cell);
    // A cell fading out after a delete is no longer in visible_ and has no path.
    if (path.section < 0)
        return;
    selectRowAtIndexPath(path);
    if (TableViewDelegate* dg = delegate())
        dg->tableView_didSelectRowAtIndexPath(this, path);
}

void TableView::onDeleteTapped(TableViewCell* cell)
{
    // The path is looked up first and handed on by value. The table does not remove the row
    // itself: the data source changes its rows and then calls deleteRowsAtIndexPaths.
    const IndexPath path = indexPathForCell(cell);
    hideDeleteButton();
    if (path.section < 0)
        return;
    if (TableViewDataSource* ds = dataSource())
        ds->tableView_commitEditingStyle_forRowAtIndexPath(this, TableViewDataSource::EditingStyle::Delete, path);
}

// Keeps the row in editing_ for endHorizontalSwipe. A refusal leaves editing_ unchanged.
bool TableView::beginHorizontalSwipe(const QPointF& at)
{
    const IndexPath path = indexPathForRowAtPoint(at);
    TableViewDataSource* ds = dataSource();
    if (path.section < 0 || !ds || !ds->tableView_canEditRowAtIndexPath(this, path))
        return false;
    editing_ = path;
    return true;
}

void TableView::endHorizontalSwipe(qreal dx)
{
    TableViewCell* cell = visible_.value(editing_);
    // The finger must have moved at least 20 to the left: -20 shows the button, -19 does not. The
    // cell is missing if its row has left the screen.
    if (dx > -20 || !cell) {
        editing_ = IndexPath{-1, -1};
        return;
    }
    TableViewDelegate* dg = delegate();
    cell->showDeleteButton(dg ? dg->tableView_titleForDeleteConfirmationButtonForRowAtIndexPath(this, editing_)
                              : QString());
}

void TableView::hideDeleteButton()
{
    // With no row being edited, the path -1, -1 finds no cell, so this may be called at any time.
    if (TableViewCell* cell = visible_.value(editing_))
        cell->hideDeleteButton();
    editing_ = IndexPath{-1, -1};
}

void TableView::touchBegan(QWidget* target)
{
    // Cleared at the start of a touch, so a swallowed tap that never came cannot eat a later one.
    swallowTap_ = false;
    TableViewCell* cell = visible_.value(editing_);
    if (!cell || !cell->deleteButton() || !cell->deleteButton()->isVisible())
        return;
    // The button must stay for its own tap to arrive at onDeleteTapped.
    if (target == cell->deleteButton())
        return;
    // A touch anywhere else only puts the delete button away.
    hideDeleteButton();
    swallowTap_ = true;
}

void TableView::layoutIndex()
{
    TableViewDataSource* ds = dataSource();
    const QStringList titles = ds ? ds->sectionIndexTitlesForTableView(this) : QStringList();
    // The constructor makes index_ a SectionIndex; it is held as a View because that class is
    // local to this source file.
    auto* index = static_cast<SectionIndex*>(index_);
    index->setTitles(titles);
    index->setFrame(QRectF(frame().width() - indexWidth, 0, indexWidth, frame().height()));
    index->setVisible(!titles.isEmpty());
}

} // namespace plat
