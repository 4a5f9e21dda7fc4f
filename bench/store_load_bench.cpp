// Loading large stores: a 20,000-record download list (both stores that keep
// one) and 300,000 user-defaults keys, against libplist's own command-line
// tool reading the same file, in rounds side by side. Each list must load in
// under half a second of processor time in every round (the wall time is
// compared; the machine may be shared). The message store of 10,000 messages
// must load and merge a fetch (100 new messages, sorted, counted and saved) in
// under 100 ms. The program loads each store once, at launch: so each round
// is a fresh process of this benchmark that loads the store once.

#include "account/MsgList.h"
#include "bench/Rounds.h"
#include "core/LocalRecordManager.h"
#include "core/TrackInfo.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "playback/DownList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <plist/plist.h>

#include <cstdio>
#include <ctime>
#include <functional>

namespace {

constexpr int kRecords = 20000;
constexpr int kDefaultsKeys = 300000;
constexpr double kLimitSeconds = 0.5;
constexpr int kMessages = 10000;
constexpr int kNewMessages = 100;
constexpr double kMessageLimitSeconds = 0.1;

QVariantMap message(int id)
{
    return {{QStringLiteral("objid"), id},
            {QStringLiteral("title"), QStringLiteral("新歌上架 %1").arg(id)},
            {QStringLiteral("content"), QStringLiteral("本周新增[流行金曲]，快来挑选 %1").arg(id)},
            {QStringLiteral("time"), 1386000000000 + qint64(id) * 60000},
            {QStringLiteral("address"), QString::number(id % 15 + 1)},
            {QStringLiteral("type"), id % 3 + 1},
            {QStringLiteral("btype"), id % 2},
            {QStringLiteral("isNew"), true},
            {QStringLiteral("hasRead"), id % 4 == 0}};
}

QVariantMap downloadList()
{
    QVariantList list;
    list.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        TrackInfo track;
        track.trkID = 100000 + i;
        track.trkName = QStringLiteral("铃声 %1").arg(i);
        track.artName = QStringLiteral("歌手 %1").arg(i % 97);
        track.trkPicAddress = QStringLiteral("http://127.0.0.1/img/tone-%1.png").arg(i);
        track.downloadStatus = TrackInfo::DownFinished;
        track.addtime = 1367397000 + i;
        track.saveTime = 1386000000 + i;
        list << track.toRingJson();
    }
    return {{QStringLiteral("list"), list}, {QStringLiteral("currentIndex"), QStringLiteral("0")}};
}

struct Timing {
    double wall = 0;
    double cpu = 0; // of this thread: what the load costs, whatever else runs on the machine
};

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

Timing seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    const double cpu = threadCpuSeconds();
    timer.start();
    work();
    return {timer.nsecsElapsed() / 1e9, threadCpuSeconds() - cpu};
}

// plistutil converting the file to the other form: a parse of the same bytes.
double plistutilSeconds(const QString& path)
{
    QProcess tool;
    QElapsedTimer timer;
    timer.start();
    tool.start(QStringLiteral("plistutil"), {QStringLiteral("-i"), path, QStringLiteral("-o"), QStringLiteral("/dev/null")});
    tool.waitForFinished(300000);
    return timer.nsecsElapsed() / 1e9;
}

constexpr int kRounds = 5;

// One load in a fresh process: this benchmark run again with `--load`.
Timing loadInProcess(const QString& home, const char* store)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--load"), QString::fromLatin1(store), home});
    child.waitForFinished(300000);
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitCode() != 0 || figures.size() != 2)
        return {-1, -1};
    return {figures.at(0).toDouble(), figures.at(1).toDouble()};
}

// Loads the store kRounds times, each in its own process (after `prepare`,
// untimed) and beside plistutil reading its file; prints the spreads and
// whether every load kept under the limit.
bool report(const char* what, const QString& home, const char* store, const QString& path,
            const std::function<void()>& prepare = [] {}, double limit = kLimitSeconds)
{
    QList<double> wall, cpu, reference;
    for (int i = 0; i < kRounds; ++i) {
        prepare();
        const Timing t = loadInProcess(home, store);
        if (t.cpu < 0) {
            std::fprintf(stderr, "%s: the load failed\n", what);
            return false;
        }
        wall << t.wall;
        cpu << t.cpu;
        reference << plistutilSeconds(path);
    }
    bench::printRounds(QString::fromUtf8(what), wall, reference, 0, QStringLiteral("plistutil"));
    const bench::Spread c = bench::spread(cpu);
    const bool ok = c.max < limit;
    std::printf("    processor time %.1f/%.1f/%.1f ms   limit %.0f ms in every round: %s\n", c.min * 1e3, c.median * 1e3,
                c.max * 1e3, limit * 1e3, ok ? "ok" : "OVER");
    std::fflush(stdout);
    return ok;
}

QVariant messageReply()
{
    QVariantList fresh;
    for (int i = kMessages + 1; i <= kMessages + kNewMessages; ++i)
        fresh << message(i);
    return QVariantMap{
        {QStringLiteral("code"), 1},
        {QStringLiteral("data"), QVariantMap{{QStringLiteral("list"), fresh}, {QStringLiteral("time"), QStringLiteral("1")}}}};
}

// The child: loads one store of the data home once, checks it is whole and
// prints the load's wall and processor seconds.
int loadOnce(const QString& store, const QString& home)
{
    plat::Paths::setHome(home);
    plat::UserDefaults::reload();
    Timing t;
    bool whole = false;
    if (store == u"down") {
        t = seconds([] { DownList::instance()->loadByDisk(); });
        whole = DownList::instance()->getCurrentList().size() == kRecords;
    } else if (store == u"local") {
        t = seconds([] { LocalRecordManager::loadDownByDisk(); });
        whole = LocalRecordManager::getDownList().size() == kRecords;
    } else if (store == u"messages") {
        const QVariant reply = messageReply();
        t = seconds([&] {
            MsgList::instance()->loadByDisk();
            MsgList::instance()->CMDCallback_data_cmd(nullptr, reply, QStringLiteral("get_message"));
        });
        whole = MsgList::instance()->getMsgList().size() == kMessages + kNewMessages;
    } else if (store == u"defaults") {
        t = seconds([&] { whole = plat::UserDefaults::value(QStringLiteral("key.1")) == 1; });
    }
    if (!whole) {
        std::fprintf(stderr, "the %s store did not load whole\n", qPrintable(store));
        return 1;
    }
    std::printf("%.9f %.9f\n", t.wall, t.cpu);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--load") == 0)
        return loadOnce(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QTemporaryDir home;
    plat::Paths::setHome(home.path());
    plat::UserDefaults::reload();
    bool ok = true;

    const QVariantMap downloads = downloadList();
    const QString downPath = DownList::filePath();
    const QString localPath = LocalRecordManager::getIFile() + u'/' + LocalRecordManager::kDownFile;
    if (!plat::PropertyList::writeFile(downPath, downloads) || !plat::PropertyList::writeFile(localPath, downloads)) {
        std::fprintf(stderr, "cannot write the stores\n");
        return 1;
    }
    // What libplist alone costs on these bytes: its parse and freeing its tree
    // (the allocator's clean-up after that free included), before any conversion.
    const Timing library = seconds([&] {
        QByteArray bytes;
        {
            QFile file(downPath);
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
        }
        plist_t root = nullptr;
        plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
        plist_free(root);
    });
    std::printf("%-36s         %7.1f ms (cpu %7.1f ms)\n", "libplist parsing and freeing alone", library.wall * 1e3,
                library.cpu * 1e3);
    const Timing full = seconds([&] {
        QFile file(downPath);
        if (file.open(QIODevice::ReadOnly))
            plat::PropertyList::fromDataWithLibplist(file.readAll());
    });
    std::printf("%-36s         %7.1f ms (cpu %7.1f ms)\n", "reading it through libplist", full.wall * 1e3, full.cpu * 1e3);
    const Timing parse = seconds([&] { plat::PropertyList::readFile(downPath); });
    std::printf("%-36s         %7.1f ms (cpu %7.1f ms)\n", "reading the property list alone", parse.wall * 1e3, parse.cpu * 1e3);
    ok = report("download list, 20,000 records", home.path(), "down", downPath) && ok;
    ok = report("local record store, 20,000 records", home.path(), "local", localPath) && ok;

    // The message store, stored newest first as the list keeps it; each
    // round's merge saves it, so every round starts from the same file.
    {
        QVariantList stored;
        for (int i = kMessages; i > 0; --i)
            stored << message(i);
        ok = report("messages, 10,000 loaded and merged", home.path(), "messages", MsgList::filePath(),
                    [&] { plat::PropertyList::writeFile(MsgList::filePath(), stored); }, kMessageLimitSeconds) &&
             ok;
    }

    QVariantMap keys;
    for (int i = 0; i < kDefaultsKeys; ++i)
        keys.insert(QStringLiteral("key.%1").arg(i), i % 3 ? QVariant(i) : QVariant(QStringLiteral("value %1").arg(i)));
    if (!plat::PropertyList::writeFile(plat::UserDefaults::filePath(), keys, plat::PropertyList::Format::Binary)) {
        std::fprintf(stderr, "cannot write the defaults\n");
        return 1;
    }
    ok = report("user defaults, 300,000 keys", home.path(), "defaults", plat::UserDefaults::filePath()) && ok;
    return ok ? 0 : 1;
}
