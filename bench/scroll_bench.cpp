// Scrolls a 1,000-row ring list of track cells from top to bottom, frame by
// frame, offscreen, against a plain QListView of the same texts in the same
// run, and prints the ratio (project / reference). Then the same for the
// on-line ring-back tone list with 500 tones at the carrier, expanding a row
// every 25 frames as a finger would (goal: at most 1.2 times the list view).

#include "bench/Rounds.h"
#include "catalogue/pages/UCTrackCell.h"
#include "core/Global.h"
#include "crbt/CRBTManager.h"
#include "crbt/pages/ColorRingRemoteMgrController.h"
#include "platform/Paths.h"
#include "platform/ui/Animation.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/support/RefusedDefaultServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>

#include <functional>

namespace {

constexpr int kRows = 1000;
constexpr int kRowHeight = 50;
// Both lists advance by this step, so a 50-point row takes five frames to pass a given point.
constexpr int kStep = 10; // points scrolled per frame
constexpr int kRuns = 5;

// Serves as both data source and delegate of the ring list's table. It holds shared pointers to
// the tracks, and a row number is a plain index into that list.
class Rows : public QObject, public plat::TableViewDataSource, public plat::TableViewDelegate
{
public:
    explicit Rows(const QList<TrackInfoPtr>& tracks) : m_tracks(tracks) {}
    int tableView_numberOfRowsInSection(plat::TableView*, int) override { return int(m_tracks.size()); }
    plat::TableViewCell* tableView_cellForRowAtIndexPath(plat::TableView* table, const plat::IndexPath& path) override
    {
        // The cast is unchecked: it relies on each cell queued under this identifier being a
        // UCTrackCell, as the ones made below are. A null result means there is nothing to reuse
        // yet.
        auto* cell = static_cast<UCTrackCell*>(table->dequeueReusableCell(UCTrackCell::kReuseIdentifier));
        if (!cell)
            cell = new UCTrackCell;
        // Runs for reused cells as well as new ones, since a reused cell last showed another row.
        cell->bindData_idx(m_tracks.at(path.row), path.row);
        return cell;
    }
    qreal tableView_heightForRowAtIndexPath(plat::TableView*, const plat::IndexPath&) override { return kRowHeight; }

private:
    QList<TrackInfoPtr> m_tracks;
};

// Seconds to scroll the plain list view from top to bottom, frame by frame.
double scrollListView(QListView& list)
{
    // Relies on the caller having set ScrollPerPixel: the bar then counts pixels, so a step of 10
    // matches the table's 10 points. Counting items, it would jump ten rows a frame.
    QElapsedTimer clock;
    clock.start();
    QScrollBar* bar = list.verticalScrollBar();
    for (int y = 0; y <= bar->maximum(); y += kStep) {
        bar->setValue(y);
        // Paints the list into a pixmap at once. Without it, setValue would only schedule
        // repaints, and the loop would end with hardly a frame drawn.
        list.grab();
    }
    bar->setValue(0);
    return clock.nsecsElapsed() / 1e9;
}

// One pass each to warm caches (fonts, pictures), then the two alternate.
void alternate(const std::function<double()>& project, const std::function<double()>& reference,
               QList<double>& projectRounds, QList<double>& referenceRounds)
{
    project();
    reference();
    for (int i = 0; i < kRuns; ++i) {
        // Each project round is followed directly by its reference round, so a slow spell of the
        // machine tends to hit both sides of a pair.
        projectRounds << project();
        referenceRounds << reference();
    }
}

constexpr int kCarrierTones = 500;
constexpr int kExpandEvery = 25; // frames
constexpr double kCarrierGoal = 1.2;

// The on-line ring-back tone list with 500 tones, scrolled and expanded,
// against a QListView of the same texts; false when it missed its goal.
bool scrollCarrierList(plat::Window& window)
{
    QList<TrackInfoPtr> tones;
    QStringList texts;
    for (int i = 0; i < kCarrierTones; ++i) {
        auto t = std::make_shared<TrackInfo>();
        t->trkID = 5000 + i;
        t->type = 3;
        t->trkName = QStringLiteral("彩铃%1 夏日旋律").arg(i);
        t->diystate = i % 7 == 3 ? 3 : 2;
        // Each fifth tone gets "0", the others two comma-separated numbers; both %1 marks take the
        // same value, so for i = 1 both numbers end in 1001.
        t->caller = i % 5 == 0 ? QStringLiteral("0") : QStringLiteral("1390000%1,1380000%1").arg(1000 + i);
        // Not previewable: expanding sends nothing.
        t->sourceid = QStringLiteral("0");
        tones << t;
        texts << t->trkName + QLatin1Char('\n') + QStringLiteral("联系人彩铃") + QLatin1Char('\n') + t->caller;
    }
    // The tones are set before the page is made and told to load.
    CRBTManager::instance()->setColorRingList(tones);
    ColorRingRemoteMgrController page;
    page.view()->setFrame(QRectF(0, 20, 320, 460));
    window.addView(page.view(), plat::Window::Level::Page);
    page.doLoadData();
    plat::TableView* table = page.baseTableView;

    QListView list;
    // No uniform sizes or grid here, unlike the ring list's reference: the view sizes each item
    // from its wrapped, multi-line text.
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QStringListModel model(texts);
    list.setModel(&model);
    list.setWordWrap(true);
    list.resize(320, 460);
    list.show();

    auto scrollTable = [&] {
        QElapsedTimer clock;
        clock.start();
        int frame = 0;
        // The end is read anew each frame, because expanding a row can change the height of the
        // content during the pass.
        for (qreal y = 0; y <= table->maximumOffset().y(); y += kStep, ++frame) {
            table->setContentOffset(QPointF(0, y));
            if (frame % kExpandEvery == 0) {
                const QList<plat::IndexPath> visible = table->indexPathsForVisibleRows();
                // Picks the middle visible row: with nine visible, index 4. Frame 0 expands one
                // too, then frames 25, 50 and so on, which is every 250 points.
                if (!visible.isEmpty())
                    page.tableView_didSelectRowAtIndexPath(table, visible.value(visible.size() / 2));
                // Puts the offset back to y in case the selection moved it, so that the frame
                // painted is the one this step stands for.
                table->setContentOffset(QPointF(0, y));
            }
            table->grab();
        }
        // Drops the last selection and returns to the top so that the next pass starts from the
        // same state; both calls fall within the measured time.
        page.unSelectCell();
        table->setContentOffset(QPointF(0, 0));
        return clock.nsecsElapsed() / 1e9;
    };
    QList<double> project;
    QList<double> reference;
    alternate(scrollTable, [&] { return scrollListView(list); }, project, reference);
    // The window outlives this function but the page is a local, so its view is taken out of the
    // window before the page is destroyed.
    plat::View::removeFromSuperview(page.view());
    return bench::printRounds(QStringLiteral("scroll+expand 500 ring-back tones"), project, reference, kCarrierGoal,
                              QStringLiteral("QListView"));
}

} // namespace

int main(int argc, char** argv)
{
    test::RefusedDefaultServer::install();
    QApplication app(argc, argv);
    QTemporaryDir home;
    // Set before any page or table is made; the temporary folder is removed when main returns.
    plat::Paths::setHome(home.path());
    Global::setSetupCategory(1);
    plat::Animation::setInstant(true);

    QList<TrackInfoPtr> tracks;
    QStringList texts;
    for (int i = 0; i < kRows; ++i) {
        auto t = std::make_shared<TrackInfo>();
        t->trkID = 1000 + i;
        t->type = 2;
        t->trkName = QStringLiteral("铃声%1 夏日旋律").arg(i);
        t->artName = QStringLiteral("林小雨");
        // Sizes run from 150 to 349 and the counts below wrap at 500 and 900, so neighbouring rows
        // show different texts. Row 100 gets size 250, 200 downloads and 400 in ringtestnum.
        t->ringm4rsize = QString::number(150 + i % 200);
        t->ringdownnum = QString::number(i * 7 % 500);
        t->ringtestnum = QString::number(i * 13 % 900);
        t->hot = i % 60;
        tracks << t;
        texts << t->trkName + QLatin1Char('\n') + t->artName + QStringLiteral("  大小 ") + t->ringm4rsize + QLatin1Char('K');
    }

    plat::Window::setScreenHeight(480);
    plat::Window window;
    Rows rows(tracks);
    auto* table = new plat::TableView(nullptr, QRectF(0, 20, 320, 460));
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    window.addView(table, plat::Window::Level::Page);
    window.show();
    table->reloadData();

    QListView list;
    list.setUniformItemSizes(true);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QStringListModel model(texts);
    list.setModel(&model);
    // The grid gives each item the table's row height, so both lists are about 50,000 points long
    // and a pass paints about as many frames on each side.
    list.setGridSize(QSize(320, kRowHeight));
    list.resize(320, 460);
    list.show();

    auto scrollTable = [&] {
        QElapsedTimer clock;
        clock.start();
        // Read once, since the rows have a fixed height and nothing expands in this pass.
        const qreal end = table->maximumOffset().y();
        for (qreal y = 0; y <= end; y += kStep) {
            table->setContentOffset(QPointF(0, y));
            table->grab();
        }
        table->setContentOffset(QPointF(0, 0));
        return clock.nsecsElapsed() / 1e9;
    };
    QList<double> project;
    QList<double> reference;
    alternate(scrollTable, [&] { return scrollListView(list); }, project, reference);
    // The + 1 counts the frame at offset 0: a maximum offset of 49,540 gives 4,955 frames.
    const int frames = int(table->maximumOffset().y() / kStep) + 1;
    bench::printRounds(QStringLiteral("scroll 1,000-row ring list, %1 frames").arg(frames), project, reference, 0,
                       QStringLiteral("QListView"));
    // Only the carrier list's goal decides the exit code; the ring list's comparison above is
    // printed with a goal of 0 and its result is not used.
    return scrollCarrierList(window) ? 0 : 1;
}
