#include "catalogue/pages/HotTagCreate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Images.h"
#include "platform/ui/View.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace {

class Recorder : public QObject, public HotTagCreateDelegate
{
public:
    QStringList taps;
    QList<double> heights;
    void CallBackOnItemClick(const QString& text) override { taps << text; }
    void CallBackOnLoadFinished(double height) override { heights << height; }
};

class HotTags : public ::testing::Test
{
protected:
    void SetUp() override { tags.setDelegate(&recorder); }

    // Rows of buttons, each sorted by x.
    QList<QList<plat::Button*>> rows() const
    {
        QMap<qreal, QList<plat::Button*>> byY;
        for (plat::Button* b : view.findChildren<plat::Button*>())
            byY[b->frame().y()].append(b);
        QList<QList<plat::Button*>> out;
        for (auto& row : byY) {
            std::sort(row.begin(), row.end(), [](auto* a, auto* b) { return a->frame().x() < b->frame().x(); });
            out << row;
        }
        return out;
    }
    // The slot width of a text: its width, text space on both sides, item space.
    qreal slot(const QString& text) const { return plat::Fonts::width(text, plat::Fonts::system(16)) + 12; }
    // A text of n "一" whose slot width is as close to w as the font allows, from below.
    QString textOfSlot(qreal w) const
    {
        QString t = QStringLiteral("一");
        while (slot(t + QStringLiteral("一")) <= w)
            t += QStringLiteral("一");
        return t;
    }

    test::TempHome home;
    plat::View view{nullptr, QRectF(0, 0, 320, 400)};
    HotTagCreate tags;
    Recorder recorder;
};

TEST_F(HotTags, EveryRowIsStretchedFromItemSpaceToTheRightEdge)
{
    QStringList texts;
    for (const char* t : {"夏日", "林小雨", "星空", "轻音乐", "DJ", "心动", "周一鸣", "晨光", "经典", "彩铃",
                          "月光恋曲", "可爱", "张晓月", "海边", "青春旋律", "祝福"})
        texts << QString::fromUtf8(t);
    tags.doCreateWithArr_onView(texts, &view);
    const auto all = rows();
    ASSERT_GE(all.size(), 2);
    int index = 0;
    for (int k = 0; k < all.size(); ++k) {
        const auto& row = all.at(k);
        EXPECT_DOUBLE_EQ(row.first()->frame().x(), 2) << "row " << k;
        EXPECT_NEAR(row.last()->frame().right(), 318, 1e-6) << "row " << k;
        EXPECT_DOUBLE_EQ(row.first()->frame().y(), k * 50.0 + (k + 1) * 2.0);
        for (plat::Button* b : row) {
            EXPECT_EQ(b->tag(), index);
            EXPECT_EQ(b->title(), texts.at(index));
            EXPECT_EQ(b->backgroundColor(), tags.colorsArr.at(index % 14));
            ++index;
        }
    }
    EXPECT_EQ(index, texts.size());
    // The 15th tag takes the first colour again.
    EXPECT_EQ(tags.colorsArr.at(14 % 14), QColor(101, 45, 144));
    ASSERT_EQ(recorder.heights.size(), 1);
    EXPECT_DOUBLE_EQ(recorder.heights.first(), all.size() * 50.0 + (all.size() + 1) * 2.0);

    // A tap reports the tag's text.
    all.at(1).first()->sendTap();
    EXPECT_EQ(recorder.taps, QStringList{all.at(1).first()->title()});
}

TEST_F(HotTags, ARowThatFillsTheWidthExactlyKeepsItsLastTag)
{
    // Two tags whose slots sum to at most 320: one row; a third that does not fit starts a row.
    const QString a = textOfSlot(150);
    const qreal rest = 320 - slot(a);
    const QString b = textOfSlot(rest);
    ASSERT_LE(slot(a) + slot(b), 320);
    tags.doCreateWithArr_onView({a, b, a}, &view);
    auto all = rows();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.at(0).size(), 2);
    EXPECT_EQ(all.at(1).size(), 1);

    // A tag whose slot reaches the width gets a row of its own, W - 2 x item space wide,
    // closing the row before it and starting a new one after it.
    const QString wide = textOfSlot(340);
    ASSERT_GE(slot(wide), 320);
    tags.doCreateWithArr_onView({QStringLiteral("甲"), wide, QStringLiteral("乙")}, &view);
    all = rows();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.at(1).size(), 1);
    EXPECT_DOUBLE_EQ(all.at(1).first()->frame().width(), 316);
    EXPECT_EQ(all.at(2).first()->title(), QStringLiteral("乙"));
    // The old buttons went.
    EXPECT_EQ(view.findChildren<plat::Button*>().size(), 3);

    tags.doCreateWithArr_onView({}, &view);
    EXPECT_EQ(recorder.heights.last(), 0);
    EXPECT_TRUE(view.findChildren<plat::Button*>().isEmpty());
}

} // namespace
