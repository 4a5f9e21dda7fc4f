#include "tests/core/StoreFixture.h"

#include "core/ImageUtil.h"
#include "core/TemplateInfo.h"
#include "platform/PropertyList.h"
#include "platform/ui/Images.h"

namespace {

QList<int> tids()
{
    QList<int> result;
    for (const TemplateInfoPtr& slot : LocalRecordManager::getTemplateList())
        result.append(slot->tid);
    return result;
}

const QList<int> kFixed{-1, -2, -3, -4, -5, -6, -7, -8};

} // namespace

TEST(TemplateInfoTest, WritesTextsOnlyWhenPresent)
{
    TemplateInfo slot;
    slot.initByJson({{"recordID", "12"}, {"tid", -3}, {"displayName", "老爸"}, {"iconPath", "icon_2.png"}});
    EXPECT_EQ(slot.recordID, 12);
    EXPECT_EQ(slot.tid, -3);
    EXPECT_EQ(slot.toJson(), (QVariantMap{{"recordID", 12}, {"tid", -3}, {"displayName", "老爸"}, {"iconPath", "icon_2.png"}}));
    EXPECT_EQ(TemplateInfo().toJson(), (QVariantMap{{"recordID", 0}, {"tid", 0}}));
}

using FriendTemplates = StoreTest;

TEST_F(FriendTemplates, FirstLaunchGivesTheEightFixedSlots)
{
    LocalRecordManager::doLoadAll();
    EXPECT_EQ(tids(), kFixed);
    const auto& list = LocalRecordManager::getTemplateList();
    EXPECT_EQ(list[0]->displayName, QStringLiteral("我"));
    EXPECT_EQ(list[2]->displayName, QStringLiteral("老爸"));
    EXPECT_EQ(list[2]->iconPath, QStringLiteral("icon_2.png"));
    EXPECT_EQ(list[7]->displayName, QStringLiteral("添加好友"));
    EXPECT_EQ(list[7]->iconPath, QStringLiteral("default_pic_add.png"));
    EXPECT_TRUE(LocalRecordManager::hasReloadFriends());
    EXPECT_FALSE(plat::UserDefaults::contains("MAX_TID"));
}

TEST_F(FriendTemplates, AddRemoveReAddSaveReload)
{
    LocalRecordManager::doLoadAll();
    QImage photo(640, 480, QImage::Format_RGB32);
    photo.fill(Qt::red);
    auto anna = contacts.add(11, "Anna", photo);
    auto bert = contacts.add(12, "Bert");
    auto cleo = contacts.add(13, "Cleo");

    EXPECT_FALSE(LocalRecordManager::doAddTemplateWithContact(nullptr));
    EXPECT_TRUE(LocalRecordManager::doAddTemplateWithContact(anna));
    EXPECT_TRUE(LocalRecordManager::doAddTemplateWithContact(bert));
    EXPECT_EQ(tids(), (QList<int>{-1, -2, -3, -4, -5, -6, -7, 1, 2, -8}));
    EXPECT_EQ(LocalRecordManager::getTemplateWithID(1)->smallImg.size(), QSize(120, 120));
    EXPECT_EQ(LocalRecordManager::getTemplateWithRecID(12)->displayName, QStringLiteral("Bert"));
    EXPECT_EQ(plat::UserDefaults::value("MAX_TID").toInt(), 2);

    // Already bound: nothing changes.
    EXPECT_TRUE(LocalRecordManager::doAddTemplateWithContact(bert));
    LocalRecordManager::getTemplateWithID(-3)->recordID = 13;
    EXPECT_TRUE(LocalRecordManager::doAddTemplateWithContact(cleo));
    EXPECT_EQ(tids().size(), 10);

    LocalRecordManager::doRmTemplateOnId(2);
    EXPECT_TRUE(LocalRecordManager::doAddTemplateWithContact(bert));
    EXPECT_EQ(tids(), (QList<int>{-1, -2, -3, -4, -5, -6, -7, 1, 3, -8}));

    LocalRecordManager::setHasReloadFriends(false);
    LocalRecordManager::saveTemplateToDisk();
    relaunch();
    EXPECT_EQ(tids(), (QList<int>{-1, -2, -3, -4, -5, -6, -7, 1, 3, -8}));
    EXPECT_EQ(LocalRecordManager::getTemplateWithID(-3)->recordID, 13);
    EXPECT_EQ(LocalRecordManager::getTemplateWithID(1)->smallImg.size(), photo.size()); // uncropped on load
    EXPECT_TRUE(LocalRecordManager::hasReloadFriends());

    // The counter only grows, across launches too.
    EXPECT_TRUE(LocalRecordManager::doAddTemplateWithContact(contacts.add(14, "Dora")));
    EXPECT_EQ(LocalRecordManager::getTemplateWithRecID(14)->tid, 4);
}

TEST_F(FriendTemplates, FileWhoseLastSlotIsNotTheAddSlotLoadsAsTheFixedSlots)
{
    QVariantList list;
    for (int tid : {-1, -2, -3, -4, -5, -6, 1, -7}) {
        TemplateInfo slot;
        slot.tid = tid;
        slot.displayName = QStringLiteral("slot %1").arg(tid);
        list.append(slot.toJson());
    }
    ASSERT_TRUE(plat::PropertyList::writeFile(local("mb.plist"), QVariantMap{{"list", list}}));
    LocalRecordManager::doLoadAll();
    EXPECT_EQ(tids(), kFixed);
    EXPECT_EQ(LocalRecordManager::getTemplateWithID(-1)->displayName, QStringLiteral("我"));
    LocalRecordManager::saveTemplateToDisk();
    // The user's file is kept aside, not replaced.
    EXPECT_EQ(plat::PropertyList::readFile(local("mb.plist.bad")).toMap().value("list").toList().size(), 8);
}

TEST_F(FriendTemplates, DeletedContactsUnbindFixedSlotsAndDropAddedOnes)
{
    LocalRecordManager::doLoadAll();
    contacts.add(21, "Dad");
    auto friendOne = contacts.add(22, "Friend");
    LocalRecordManager::getTemplateWithID(-3)->recordID = 21;
    LocalRecordManager::doAddTemplateWithContact(friendOne);
    LocalRecordManager::saveTemplateToDisk();

    contacts.people.clear();
    LocalRecordManager::setHasReloadFriends(false);
    LocalRecordManager::doClearTemplateRecordIDOnContactChanged();
    EXPECT_EQ(tids(), kFixed);
    EXPECT_EQ(LocalRecordManager::getTemplateWithID(-3)->recordID, 0);
    EXPECT_EQ(LocalRecordManager::getTemplateWithID(-3)->iconPath, QStringLiteral("icon_2.png"));
    EXPECT_TRUE(LocalRecordManager::hasReloadFriends());

    // The same happens when the contacts are gone at the next launch.
    relaunch();
    EXPECT_EQ(tids(), kFixed);
    EXPECT_EQ(LocalRecordManager::getTemplateWithID(-3)->recordID, 0);
}

TEST_F(FriendTemplates, SlotsWithoutAContactsPictureShowTheirBuiltInOne)
{
    LocalRecordManager::doLoadAll();
    QImage photo(40, 40, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    contacts.add(41, "Dad", photo);
    contacts.add(42, "Mum");
    contacts.add(43, "Boss");
    LocalRecordManager::getTemplateWithID(-3)->recordID = 41;
    LocalRecordManager::getTemplateWithID(-4)->recordID = 42;
    LocalRecordManager::getTemplateWithID(-5)->recordID = 43;
    LocalRecordManager::saveTemplateToDisk();
    contacts.people.erase(43);

    relaunch();
    struct Case
    {
        int tid;
        bool ownPhoto;
    };
    for (const Case& c : {Case{-1, false}, Case{-3, true}, Case{-4, false}, Case{-5, false}, Case{-8, false}}) {
        const TemplateInfoPtr slot = LocalRecordManager::getTemplateWithID(c.tid);
        ASSERT_TRUE(slot) << c.tid;
        const QImage expected = c.ownPhoto ? photo : plat::Images::named(slot->iconPath).toImage();
        EXPECT_FALSE(slot->smallImg.isNull()) << c.tid;
        EXPECT_EQ(slot->smallImg.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32))
            << c.tid;
    }
}

TEST_F(FriendTemplates, UnbindingAndTitles)
{
    LocalRecordManager::doLoadAll();
    auto friendOne = contacts.add(31, "Eve");
    contacts.add(32, "Mum");
    LocalRecordManager::doAddTemplateWithContact(friendOne);
    LocalRecordManager::getTemplateWithID(-4)->recordID = 32;

    LocalRecordManager::setHasReloadFriends(false);
    LocalRecordManager::doClearContactOnTemplateWithRecordID(32);
    EXPECT_EQ(LocalRecordManager::getTemplateWithID(-4)->recordID, 0);
    EXPECT_FALSE(LocalRecordManager::hasReloadFriends());
    LocalRecordManager::doClearContactOnTemplateWithRecordID(31);
    EXPECT_EQ(LocalRecordManager::getTemplateWithID(1), nullptr);
    EXPECT_TRUE(LocalRecordManager::hasReloadFriends());
    EXPECT_FALSE(LocalRecordManager::isExistsContactWithRecordID(31));

    EXPECT_TRUE(LocalRecordManager::isExistsTemplateTitle("老妈"));
    EXPECT_FALSE(LocalRecordManager::isExistsTemplateTitle("Eve"));

    // A list emptied by its callers takes an added slot at the end.
    LocalRecordManager::getTemplateList().clear();
    EXPECT_TRUE(LocalRecordManager::doAddTemplate(LocalRecordManager::createNewTemplate()));
    EXPECT_EQ(tids(), (QList<int>{2}));
    EXPECT_FALSE(LocalRecordManager::doAddTemplate(nullptr));
}
