/*
 * Checks how the two catalogue record types read loosely typed JSON maps and write them back, with
 * no page, server or fixture involved. Each test feeds literal maps to initByJson or
 * getListAppJson, then looks at the fields or at the map toJson gives.
 */
#include "catalogue/ListInfo.h"
#include "catalogue/RecommendInfo.h"

#include <gtest/gtest.h>

TEST(CatalogueRecords, RecommendationReadsNumbersFromTextAndWritesNoUrlType)
{
    RecommendInfo rec;
    rec.initByJson({{"objid", "123"}, {"name", "流行金曲"}, {"url", "7"}, {"urltype", 1}, {"position", 4}, {"type", 2}});
    EXPECT_EQ(rec.rID, 123);
    EXPECT_EQ(rec.urlType, 1);
    EXPECT_EQ(rec.rType, 2);

    // The second record is built from this written map. Since urltype is left out of it, the 1
    // read above does not survive the round trip and comes back as 0, while the id does.
    const QVariantMap written = rec.toJson();
    EXPECT_FALSE(written.contains("urltype"));
    EXPECT_FALSE(written.contains("picpath")); // held nothing
    EXPECT_EQ(written.value("url").toString(), "7");
    RecommendInfo back;
    back.initByJson(written);
    EXPECT_EQ(back.urlType, 0);
    EXPECT_EQ(back.rID, 123);

    RecommendInfo untyped;
    untyped.initByJson({{"name", "x"}});
    EXPECT_EQ(untyped.rType, 0);
}

TEST(CatalogueRecords, ListsSkipWhatIsNotAnObjectAndAValueThatIsNoArray)
{
    const QVariantList list{QVariantMap{{"objid", 1}}, "text", 5, QVariantList{}, QVariantMap{{"objid", 2}}};
    const QList<RecommendInfoPtr> recs = RecommendInfo::getListAppJson(list);
    ASSERT_EQ(recs.size(), 2);
    EXPECT_EQ(recs.at(1)->rID, 2);
    EXPECT_TRUE(RecommendInfo::getListAppJson(QVariantMap{{"objid", 1}}).isEmpty());
    EXPECT_TRUE(ListInfo::getListAppJson(QString("[]")).isEmpty());
    EXPECT_EQ(ListInfo::getListAppJson(QVariantList{QVariantMap{{"id", 9}}, 1}).size(), 1);
}

TEST(CatalogueRecords, PriceIsWrittenCutTowardZeroAndNewAsABoolean)
{
    struct Case
    {
        QVariant price;
        int written;
    };
    // Rounding would turn 4.9 into 5 and flooring would turn "-1.7" into -2, so these cases tell
    // cutting apart from both.
    for (const Case& c : {Case{2.5, 2}, Case{4.9, 4}, Case{"-1.7", -1}, Case{0, 0}}) {
        ListInfo info;
        info.initByJson({{"id", "77"}, {"price", c.price}, {"isnew", 1}, {"name", "包月"}});
        const QVariantMap out = info.toJson();
        EXPECT_EQ(out.value("price").toInt(), c.written) << c.price.toString().toStdString();
        EXPECT_EQ(out.value("isnew").typeId(), QMetaType::Bool);
        EXPECT_TRUE(out.value("isnew").toBool());
        EXPECT_EQ(out.value("id").toInt(), 77);
        EXPECT_FALSE(out.contains("synopsis"));
        EXPECT_FALSE(out.contains("picpath"));
    }
}
