#include "tests/scenarios/StudioScenario.h"

#include <gtest/gtest.h>

using test::waitUntil;

namespace {

// The personal library full of catalogue tones while a DIY place is free: a
// work made in the studio and set as the default tone waits aside at the
// carrier until the user gives up one of the library's tones for it.
class PersonalLibraryFullScenario : public studioscenario::StudioFullLibrary
{
protected:
    // The verified user with one DIY place, the personal library filled with
    // the catalogue tones `held`.
    void startWithFullLibrary()
    {
        app.setServerArgs({QStringLiteral("--diymax"), QStringLiteral("1")});
        ASSERT_NO_FATAL_FAILURE(start(true));

        carrier.usercode = Global::getDeviceIdentifier();
        carrier.login(plat::UserDefaults::value(Global::kPushTokenKey).toString());
        ASSERT_GT(carrier.uid, 0);
        for (qint64 ringid = 1000; ringid < 1010; ++ringid) {
            ASSERT_EQ(data(carrier.setCatalogueTone(ringid)).value(QStringLiteral("res")).toInt(), 1);
        }
        held = library().keys();
        ASSERT_EQ(held.size(), 10);
        CRBTManager::instance()->doGetColorRingList(1);
        ASSERT_TRUE(waitUntil([] { return CRBTManager::instance()->colorRingList().size() == 10; }, 20000));
        ASSERT_TRUE(CRBTManager::instance()->isPersonalColorRingFull());
        ASSERT_FALSE(CRBTManager::instance()->isDIYColorRingFull());
        ASSERT_TRUE(app.waitForNoLoading());
    }

    // The library as the server lists it: each tone's identifier and callers.
    QMap<qint64, QString> library()
    {
        QMap<qint64, QString> tones;
        for (const QJsonValue& row : data(carrier.command(QStringLiteral("get_crbt_list"), {{QStringLiteral("type"), QStringLiteral("2")}}))
                                         .value(QStringLiteral("list")).toArray())
            tones.insert(row.toObject().value(QStringLiteral("objid")).toInteger(), row.toObject().value(QStringLiteral("caller")).toString());
        return tones;
    }

    QList<qint64> held;
};

TEST_F(PersonalLibraryFullScenario, TheWorkSetAsDefaultReplacesAChosenToneOfTheFullLibrary)
{
    ASSERT_NO_FATAL_FAILURE(startWithFullLibrary());
    // One take, finished and converted; the warning that setting it
    // replaces a tone, then the sheet.
    PageRingDIY* s = workPastFullLibraryWarning(CRBTManager::kTagPersonalFull,
                                                QStringLiteral("彩铃库彩铃已满，继续设置将替换现有彩铃。"));
    ASSERT_NE(s, nullptr);
    const TrackInfoPtr work = s->_curSelTrk;
    ASSERT_NO_FATAL_FAILURE(setAsDefaultFromSheet());

    ASSERT_TRUE(workUploaded(s)) << topAlertText();
    const qint64 workId = work->trkID;
    // The work waits aside: the library is still the ten tones.
    EXPECT_EQ(library().keys(), held);

    // The personal library's replace page offers the ten tones.
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("CRBTReplaceController"), 20000)) << topAlertText();
    auto* page = qobject_cast<CRBTReplaceController*>(app.topPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->replaceType(), 0);
    EXPECT_EQ(page->labelDesc->text(), QStringLiteral("您的铃音库彩铃数量已达到上限10，需从以下列表中选择一首进行替换。"));
    QList<qint64> offered;
    for (int i = 0; i < page->_listData.size(); ++i)
        offered << page->trackAt(i)->trkID;
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, held);
    test::renderToPng(app.window(), QStringLiteral("personal-full-replace"));

    const TrackInfoPtr pick = page->trackAt(2);
    ASSERT_TRUE(pick);
    ASSERT_NO_FATAL_FAILURE(replaceRow(page, 2));
    ASSERT_TRUE(settled([&] {
        return app.topPage() && app.topPage()->metaObject()->className() == QByteArray("NotificationViewController");
    })) << topAlertText();
    EXPECT_TRUE(app.waitForNoLoading());

    // The work in the chosen tone's place, the default tone; the library at its limit.
    QList<qint64> expected = held;
    expected.replace(held.indexOf(pick->trkID), workId);
    std::sort(expected.begin(), expected.end());
    const QMap<qint64, QString> after = library();
    EXPECT_EQ(after.keys(), expected);
    EXPECT_EQ(after.value(workId), QStringLiteral("0"));
    EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), 1);
}

} // namespace
