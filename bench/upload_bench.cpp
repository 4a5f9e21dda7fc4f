// 2,000 uploads with their registrations against ringserver, as the program
// makes them: for each work a signed get_uploadurl, the file's upload and its
// upload_userring, one after the other, by 50 users of 40 works each (a user
// without a verified number keeps 50 works at most). The same runs against a
// reference ringserver side by side, in rounds, each run on a fresh data
// folder: the binary RC_REFERENCE_RINGSERVER names (an earlier build of it).
// Without one only this build's times are printed, and no goal is checked.

#include "bench/Rounds.h"
#include "tests/server/ServerClient.h"
#include "tests/support/RingServerProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <optional>

namespace {

constexpr int kUsers = 50;
constexpr int kWorksPerUser = 40;
constexpr int kRounds = 5;
constexpr double kGoal = 1.2;

// Seconds for every upload and registration; none when the server did not
// start or a request was refused.
std::optional<double> uploads(const QString& program)
{
    test::RingServerProcess server(program);
    if (!server.start()) {
        std::fprintf(stderr, "ringserver %s did not start: %s\n", qPrintable(program), qPrintable(server.errorOutput()));
        return std::nullopt;
    }
    // The users sign in first, untimed.
    test::ServerClient client(server);
    QList<QPair<QString, qint64>> users;
    for (int u = 0; u < kUsers; ++u) {
        client.usercode = QStringLiteral("bench-device-%1").arg(u);
        client.login(QStringLiteral("bench-token-%1").arg(u));
        if (client.uid <= 0)
            return std::nullopt;
        users << qMakePair(client.usercode, client.uid);
    }
    const QByteArray take(16 * 1024, 'w');
    int refused = 0;
    QElapsedTimer timer;
    timer.start();
    for (const auto& [usercode, uid] : users) {
        client.usercode = usercode;
        client.uid = uid;
        for (int w = 0; w < kWorksPerUser; ++w) {
            const QString url = client.upload(QStringLiteral("take.m4a"), take);
            const QJsonObject reply = client.command(QStringLiteral("upload_userring"),
                                                     {{QStringLiteral("url"), url},
                                                      {QStringLiteral("backring"), QStringLiteral("0")},
                                                      {QStringLiteral("title"), QStringLiteral("作品%1").arg(w + 1)},
                                                      {QStringLiteral("usetype"), QStringLiteral("1")},
                                                      {QStringLiteral("playtime"), QStringLiteral("20")}})
                                          .json();
            if (url.isEmpty() || reply.value(QStringLiteral("code")).toInt() != 1)
                ++refused;
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (refused) {
        std::fprintf(stderr, "ringserver %s refused %d of %d works\n", qPrintable(program), refused, kUsers * kWorksPerUser);
        return std::nullopt;
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString reference = qEnvironmentVariable("RC_REFERENCE_RINGSERVER");
    const QString what = QStringLiteral("%1 uploads with their registrations, ringserver").arg(kUsers * kWorksPerUser);
    QList<double> ours, theirs;
    for (int round = 0; round < kRounds; ++round) {
        // Each goes first in every other round.
        for (const bool referenceTurn : {round % 2 == 1, round % 2 == 0}) {
            if (referenceTurn && reference.isEmpty())
                continue;
            const std::optional<double> seconds = uploads(referenceTurn ? reference : QString());
            if (!seconds)
                return 1;
            (referenceTurn ? theirs : ours) << *seconds;
        }
        // Rounds are long on a busy machine: each is told as it ends.
        std::printf("round %d: project %.2f s%s\n", round + 1, ours.last(),
                    reference.isEmpty() ? "" : qPrintable(QStringLiteral(", reference %1 s").arg(theirs.last(), 0, 'f', 2)));
        std::fflush(stdout);
    }
    if (reference.isEmpty()) {
        const bench::Spread spread = bench::spread(ours);
        std::printf("%s (%d rounds, min/median/max)\n    project %.2f/%.2f/%.2f ms   no reference: RC_REFERENCE_RINGSERVER "
                    "names none, so nothing was measured beside it and the goal (<= %.2f) is not checked\n",
                    qPrintable(what), kRounds, spread.min * 1e3, spread.median * 1e3, spread.max * 1e3, kGoal);
        return 0;
    }
    return bench::printRounds(what, ours, theirs, kGoal, QStringLiteral("ringserver %1").arg(reference)) ? 0 : 1;
}
