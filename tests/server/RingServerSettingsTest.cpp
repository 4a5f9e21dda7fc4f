/*
 * Writes a settings file whose portaliv is empty, seven or nine characters long, then expects the
 * start to fail with an error output that names the setting.
 */
#include "platform/PropertyList.h"
#include "tests/support/RingServerProcess.h"

#include <gtest/gtest.h>

TEST(RingServerSettings, APortalVectorMissingOrOfAnotherLengthStopsTheStart)
{
    for (const QString& iv : {QString(), QStringLiteral("1234567"), QStringLiteral("123456789")}) {
        // A new process object for each value keeps one round's error output from satisfying the
        // next round's check.
        test::RingServerProcess server;
        ASSERT_TRUE(plat::PropertyList::writeFile(server.settingsFile(),
                                                  QVariantMap{{QStringLiteral("appid"), server.appId()},
                                                              {QStringLiteral("signkey"), server.signKey()},
                                                              {QStringLiteral("portaliv"), iv}}));
        EXPECT_FALSE(server.start()) << "an empty vector would be read as zeros";
        EXPECT_TRUE(server.errorOutput().contains(QStringLiteral("the setting \"portaliv\"")))
            << server.errorOutput().toStdString();
    }
}
