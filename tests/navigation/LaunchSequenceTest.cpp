/*
 * Launches the program under each outcome of push registration, a token, silence or a failure, and
 * checks from the logged requests when the first login runs. The outcome is set before the launch
 * and the tests move the clock with advance, so they can count requests just before and after a
 * moment. check_in marks the first login: it follows the token or the failure, or else comes at
 * the 40 s mark. The tones cached by a launch and the badge number of notifications are checked
 * here too.
 */
#include "core/Global.h"
#include "navigation/PallimorAppDelegate.h"
#include "platform/Outside.h"
#include "platform/PushService.h"
#include "platform/UserDefaults.h"
#include "playback/DownList.h"
#include "tests/support/AppScenario.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using test::AppScenario;

namespace {

// The launch requests that do not wait for the push token.
bool launchTrafficIn(AppScenario& app)
{
    return app.waitForCommand(QStringLiteral("get_adlist")) && app.waitForCommand(QStringLiteral("get_partlist"));
}

// The index found among the commands is used on requestLog, so the two lists must run in step. It
// is -1 for a command not yet sent; callers wait for the command first, since at() must not get
// -1.
int position(const AppScenario& app, const QString& command)
{
    return int(app.commands().indexOf(command));
}

} // namespace

TEST(LaunchSequence, TokenStartsTheFirstLoginAndThreeNewTonesAreCachedEachLaunch)
{
    AppScenario app;
    app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("deliver"));
    // The delay leaves a span in which the launch has run but no token has come; the zero counts
    // below are taken in it.
    app.setProfileValue(QStringLiteral("pushDelayMs"), 2000);
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(launchTrafficIn(app)) << app.requestLog().join(u'\n').toStdString();
    const QString partlist = app.requestLog().at(position(app, QStringLiteral("get_partlist")));
    for (const char* argument : {"superiorid=-1", "level=-1", "type=4", "childobjtype=4", "sptype=-1", "purview=-1",
                                 "start=0", "records=-1"})
        EXPECT_TRUE(partlist.contains(QLatin1String(argument))) << argument;
    EXPECT_EQ(app.commandCount(QStringLiteral("check_in")), 0) << "the first login waits for the token";
    EXPECT_EQ(app.commandCount(QStringLiteral("record_point_upload")), 0);

    app.advance(2000);
    // The token's text without its angle brackets, stored before the login.
    EXPECT_EQ(plat::UserDefaults::stringValue(Global::kPushTokenKey),
              QStringLiteral("5f1c7a0e 9b3d4c2a 8e6f1b0d 7c9a3e5f 2b4d6c8a 0e1f3b5d 7c9a2e4f 6b8d0c1a"));
    // The statistics point, check_in and the stored-token login (which a
    // request needing a user may already have started).
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("check_in")));
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("record_point_upload")));
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("login")));
    const QString point = app.requestLog().at(position(app, QStringLiteral("record_point_upload")));
    // The & on both sides keeps a longer number such as point=10 from matching.
    EXPECT_TRUE(point.contains(QStringLiteral("&point=1&"))) << point.toStdString();

    // The first three tones of the part list are fetched, one after another.
    ASSERT_TRUE(test::waitUntil([&] { return app.audioFetched().size() == 3 && DownList::instance()->batchQueue().isEmpty(); },
                                30000));
    const QStringList first = app.audioFetched();

    // The 40 s mark runs no second login.
    app.advance(PallimorAppDelegate::kFirstLoginDelayMs);
    // By now the clock has passed both the token and the 40 s mark; a count of 2 would mean that
    // the token did not cancel the delayed call.
    EXPECT_EQ(app.commandCount(QStringLiteral("check_in")), 1);
    EXPECT_EQ(app.commandCount(QStringLiteral("login")), 1);

    // The next launch finds them downloaded and caches the next three.
    ASSERT_TRUE(app.relaunch());
    // The list of fetched tones runs on over the relaunch, so 3 becomes 6 and mid(3) is the second
    // launch's share. The empty queue shows that no seventh tone is waiting.
    ASSERT_TRUE(test::waitUntil([&] { return app.audioFetched().size() == 6 && DownList::instance()->batchQueue().isEmpty(); },
                                30000))
        << app.audioFetched().join(u' ').toStdString();
    for (const QString& path : app.audioFetched().mid(3))
        EXPECT_FALSE(first.contains(path)) << path.toStdString();
}

TEST(LaunchSequence, WithoutATokenTheFirstLoginRunsAtTheFortySecondMark)
{
    AppScenario app;
    app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("silent"));
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(launchTrafficIn(app));
    // One millisecond short of the mark. Events are processed before the counting, so that a login
    // started too early has a chance to show.
    app.advance(PallimorAppDelegate::kFirstLoginDelayMs - 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(app.commandCount(QStringLiteral("check_in")), 0);
    EXPECT_EQ(app.commandCount(QStringLiteral("record_point_upload")), 0);

    app.advance(1);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("check_in")));
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("record_point_upload")));
    EXPECT_TRUE(plat::UserDefaults::stringValue(Global::kPushTokenKey).isEmpty());
    EXPECT_FALSE(app.delegate()->isFirstLoginPending());
}

TEST(LaunchSequence, AFailedRegistrationStartsTheFirstLoginAtOnce)
{
    AppScenario app;
    app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("fail"));
    ASSERT_TRUE(app.launch());
    ASSERT_TRUE(launchTrafficIn(app));
    // Moves no time and only lets what is already due run, so the login cannot come from the 40 s
    // call.
    app.advance(0);
    ASSERT_TRUE(app.waitForCommand(QStringLiteral("check_in")));
    EXPECT_FALSE(app.delegate()->isFirstLoginPending()) << "the 40 s call was cancelled";
    EXPECT_EQ(app.commandCount(QStringLiteral("check_in")), 1);
}

TEST(LaunchSequence, RemoteNotificationsSetTheStoredCountAndTheIconBadge)
{
    struct Case
    {
        QVariantMap notification;
        int badge;
    };
    // The order matters: 4 is set first, so the 0 expected from a notification without a badge
    // shows that the old number is overwritten and not just left alone.
    const QList<Case> cases{
        {{{QStringLiteral("aps"), QVariantMap{{QStringLiteral("badge"), 4}}}}, 4},
        {{{QStringLiteral("aps"), QVariantMap{{QStringLiteral("alert"), QStringLiteral("hi")}}}}, 0},
        {{}, 0},
    };
    AppScenario app;
    app.setProfileValue(QStringLiteral("pushBehaviour"), QStringLiteral("silent"));
    // A notification in the launch options is handled during the launch.
    ASSERT_TRUE(app.launch({{PallimorAppDelegate::kLaunchRemoteNotificationKey,
                             QVariantMap{{QStringLiteral("aps"), QVariantMap{{QStringLiteral("badge"), 7}}}}}}));
    EXPECT_EQ(Global::msgCount(), 7);
    EXPECT_EQ(plat::Outside::applicationIconBadgeNumber(), 0) << "the launch clears the badge after it";

    for (const Case& c : cases) {
        plat::PushService::instance()->deliverRemoteNotification(c.notification);
        EXPECT_EQ(Global::msgCount(), c.badge);
        EXPECT_EQ(plat::Outside::applicationIconBadgeNumber(), c.badge);
    }
    // The badge is recorded in the data root.
    const QVariantList records = plat::Outside::records();
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.last().toMap().value(QStringLiteral("kind")).toString(), QStringLiteral("iconBadge"));
}
