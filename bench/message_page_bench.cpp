// Opening the message page (the page made, its table filled with the list's
// messages, its first frame painted) with 10,000 messages of which some are
// one unbroken run of a megabyte or of 128 KB, against the same page with
// 10,000 short messages, in rounds side by side; prints the ratio. Each
// opening must take under 100 ms of processor time in every round (the wall
// time is compared; the machine may be shared).

#include "account/MsgInfo.h"
#include "account/MsgList.h"
#include "account/pages/MessageController.h"
#include "bench/Rounds.h"
#include "platform/Paths.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

constexpr int kMessages = 10000;
constexpr int kMegabyteEvery = 500; // 20 messages of 1 MB
constexpr int kLongEvery = 50;      // and 200 of 128 KB
constexpr int kRounds = 7;
constexpr double kLimitSeconds = 0.1;

QString shortText(int id)
{
    return QStringLiteral("本周新增[流行金曲]，快来挑选 %1").arg(id);
}

// The list newest first, the first row a megabyte and the second 128 KB, so
// that the first frame paints both.
QList<MsgInfoPtr> messages(bool withLong)
{
    QVariantList list;
    list.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        QString content = shortText(i);
        if (withLong && i % kMegabyteEvery == 0)
            content = QString(1024 * 1024, u'x');
        else if (withLong && i % kLongEvery == 1)
            content = QString(128 * 1024, u'x');
        list << QVariantMap{{QStringLiteral("objid"), kMessages - i},
                            {QStringLiteral("title"), QStringLiteral("新歌上架 %1").arg(i)},
                            {QStringLiteral("content"), content},
                            {QStringLiteral("time"), 1386000000000 - qint64(i) * 60000},
                            {QStringLiteral("address"), QString::number(i % 15 + 1)},
                            {QStringLiteral("type"), i % 3 + 1},
                            {QStringLiteral("hasRead"), i % 4 == 0}};
    }
    return MsgInfo::getListJson(list);
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Timing
{
    double wall = 0;
    double cpu = 0; // of this thread: what the opening costs, whatever else runs on the machine
};

// One opening of a fresh page, as the settings home's first one: the page
// is made, its view loaded and placed, the list's messages shown and a frame
// painted. Taking it down is not timed.
Timing openPage(plat::Window& window, const QList<MsgInfoPtr>& list)
{
    MsgList::instance()->getMsgList() = list;
    std::unique_ptr<MessageController> page;
    QElapsedTimer timer;
    const double cpu = threadCpuSeconds();
    timer.start();
    page = std::make_unique<MessageController>();
    page->view()->setFrame(QRectF(0, 20, 320, 460));
    window.addView(page->view(), plat::Window::Level::Page);
    page->onCallBackGetMsgList();
    page->view()->grab();
    const Timing t{timer.nsecsElapsed() / 1e9, threadCpuSeconds() - cpu};
    plat::View::removeFromSuperview(page->view());
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    plat::Paths::setHome(home.path());
    plat::Animation::setInstant(true);
    plat::Window::setScreenHeight(480);
    plat::Window window;
    window.show();

    const QList<MsgInfoPtr> withLong = messages(true);
    const QList<MsgInfoPtr> allShort = messages(false);
    // One opening each warms the fonts and pictures.
    openPage(window, withLong);
    openPage(window, allShort);
    QList<double> longWall, shortWall, longCpu, shortCpu;
    for (int i = 0; i < kRounds; ++i) {
        const Timing l = openPage(window, withLong);
        const Timing s = openPage(window, allShort);
        longWall << l.wall;
        longCpu << l.cpu;
        shortWall << s.wall;
        shortCpu << s.cpu;
    }
    MsgList::instance()->getMsgList().clear();
    bench::printRounds(QStringLiteral("open the message page, 10,000 messages (20 of 1 MB, 200 of 128 KB unbroken)"),
                       longWall, shortWall, 0, QStringLiteral("10,000 short"));
    const bench::Spread l = bench::spread(longCpu);
    const bench::Spread s = bench::spread(shortCpu);
    const bool ok = l.max < kLimitSeconds && s.max < kLimitSeconds;
    std::printf("    processor time %.1f/%.1f/%.1f ms (short %.1f/%.1f/%.1f ms)   limit %.0f ms in every round: %s\n",
                l.min * 1e3, l.median * 1e3, l.max * 1e3, s.min * 1e3, s.median * 1e3, s.max * 1e3, kLimitSeconds * 1e3,
                ok ? "ok" : "OVER");
    std::fflush(stdout);
    return ok ? 0 : 1;
}
