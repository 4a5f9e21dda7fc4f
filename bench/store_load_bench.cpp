// Loading large stores: a 20,000-record download list (both stores that keep
// one) and 300,000 user-defaults keys, against libplist's own command-line
// tool reading the same file. Each list must load in under half a second of
// processor time (the wall time is shown too; the machine may be shared).
// The message store of 10,000 messages must load and merge a fetch (100 new
// messages, sorted, counted and saved) in under 100 ms.

#include "DownList.h"
#include "LocalRecordManager.h"
#include "MsgList.h"
#include "TrackInfo.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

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

bool report(const char* what, Timing project, double reference, double limit = kLimitSeconds)
{
    const bool ok = project.cpu < limit;
    std::printf("%-36s project %7.1f ms (cpu %7.1f ms)   plistutil %7.1f ms   ratio %.2f   %s %.0f ms\n", what,
                project.wall * 1e3, project.cpu * 1e3, reference * 1e3, reference > 0 ? project.wall / reference : 0.0,
                ok ? "ok, under" : "OVER", limit * 1e3);
    std::fflush(stdout);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
    const Timing downList = seconds([] { DownList::instance()->loadByDisk(); });
    ok = report("download list, 20,000 records", downList, plistutilSeconds(downPath)) && ok;
    const Timing local = seconds([] { LocalRecordManager::loadDownByDisk(); });
    ok = report("local record store, 20,000 records", local, plistutilSeconds(localPath)) && ok;
    if (DownList::instance()->getCurrentList().size() != kRecords || LocalRecordManager::getDownList().size() != kRecords) {
        std::fprintf(stderr, "the stores did not load every record\n");
        return 1;
    }

    // The message store, stored newest first as the list keeps it.
    {
        QVariantList stored;
        for (int i = kMessages; i > 0; --i)
            stored << message(i);
        if (!plat::PropertyList::writeFile(MsgList::filePath(), stored, plat::PropertyList::Format::Binary)) {
            std::fprintf(stderr, "cannot write the message store\n");
            return 1;
        }
        QVariantList fresh;
        for (int i = kMessages + 1; i <= kMessages + kNewMessages; ++i)
            fresh << message(i);
        const QVariant reply = QVariantMap{
            {QStringLiteral("code"), 1},
            {QStringLiteral("data"), QVariantMap{{QStringLiteral("list"), fresh}, {QStringLiteral("time"), QStringLiteral("1")}}}};
        const Timing messages = seconds([&] {
            MsgList::instance()->loadByDisk();
            MsgList::instance()->CMDCallback_data_cmd(nullptr, reply, QStringLiteral("get_message"));
        });
        ok = report("messages, 10,000 loaded and merged", messages, plistutilSeconds(MsgList::filePath()),
                    kMessageLimitSeconds) && ok;
        if (MsgList::instance()->getMsgList().size() != kMessages + kNewMessages) {
            std::fprintf(stderr, "the message list did not merge every message\n");
            return 1;
        }
    }

    QVariantMap keys;
    for (int i = 0; i < kDefaultsKeys; ++i)
        keys.insert(QStringLiteral("key.%1").arg(i), i % 3 ? QVariant(i) : QVariant(QStringLiteral("value %1").arg(i)));
    if (!plat::PropertyList::writeFile(plat::UserDefaults::filePath(), keys, plat::PropertyList::Format::Binary)) {
        std::fprintf(stderr, "cannot write the defaults\n");
        return 1;
    }
    plat::UserDefaults::reload();
    const Timing defaults = seconds([] { plat::UserDefaults::value(QStringLiteral("key.1")); });
    report("user defaults, 300,000 keys", defaults, plistutilSeconds(plat::UserDefaults::filePath()));
    return ok ? 0 : 1;
}
