/*
 * Draws a few small SVGs into a pack file, opens it again and checks that what is read back equals
 * a fresh drawing of the same SVG. The fixture makes the SVGs in a temporary folder and names a
 * path for the pack; each of its tests writes the pack there before opening it. Two tests spoil
 * the bytes of a good pack, to tell what is refused on opening from what is refused when a picture
 * is asked for. The last test leaves the fixture and goes through the program's own picture
 * folder.
 */
#include "platform/ui/Images.h"
#include "platform/ui/PicturePack.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// Replaces whatever the path held, since opening write-only truncates. The file is closed on
// leaving the function, so it can be read straight after the call. A failed ASSERT returns from
// this function alone: the test is marked failed, but the caller runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Same pixels, compared in one format.
bool samePixels(const QImage& a, const QImage& b)
{
    // QImage's == takes two formats as different even where the colours agree, and a pack keeps
    // opaque pictures without alpha, so both sides are converted first. The device pixel ratio is
    // left out here and checked by the callers.
    return a.size() == b.size()
           && a.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                  == b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

class PicturePackFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(dir.isValid());
        svgs = dir.filePath(QStringLiteral("svg"));
        // QFile makes no folders, so this one must exist before the first writeFile.
        QDir().mkpath(svgs);
        // An opaque picture and one with see-through parts, of odd sizes.
        writeFile(svgs + QStringLiteral("/card.svg"),
                  R"(<svg xmlns="http://www.w3.org/2000/svg" width="13" height="7">)"
                  R"(<rect width="13" height="7" fill="#3366cc"/><circle cx="6" cy="3" r="2" fill="#fff"/></svg>)");
        // The circle reaches from 1.2 to 7.8 of 9, so the corners stay clear and the rim falls
        // inside pixels, which gives partly see-through edges.
        writeFile(svgs + QStringLiteral("/dot.svg"),
                  R"(<svg xmlns="http://www.w3.org/2000/svg" width="9" height="9">)"
                  R"(<circle cx="4.5" cy="4.5" r="3.3" fill="#e04040"/></svg>)");
        // Too small to gain by deflating: kept as its runs and spans.
        writeFile(svgs + QStringLiteral("/pair.svg"),
                  R"(<svg xmlns="http://www.w3.org/2000/svg" width="2" height="1"><rect width="1" height="1" fill="#36c"/>)"
                  R"(<rect x="1" width="1" height="1" fill="#e04040"/></svg>)");
        pack = dir.filePath(QStringLiteral("pictures.pack"));
    }

    QTemporaryDir dir;
    QString svgs;
    QString pack;
    const QStringList names{QStringLiteral("card"), QStringLiteral("dot"), QStringLiteral("pair")};
};

} // namespace

TEST_F(PicturePackFile, HoldsEachPictureAsDrawnAtEachRatio)
{
    ASSERT_TRUE(PicturePack::write(pack, svgs, {1, 2}));
    PicturePack p;
    ASSERT_TRUE(p.open(pack));
    for (const QString& name : names) {
        EXPECT_TRUE(p.contains(name));
        for (int ratio : {1, 2}) {
            const QImage packed = p.image(name, ratio);
            // The expected picture is drawn on the spot, so this shows that packing loses nothing
            // of what renderSvg gives, not that the drawing itself is right.
            const QImage drawn = PicturePack::renderSvg(svgs + QLatin1Char('/') + name + QStringLiteral(".svg"), ratio);
            EXPECT_TRUE(samePixels(packed, drawn)) << name.toStdString() << " at " << ratio;
            EXPECT_EQ(packed.devicePixelRatio(), ratio);
        }
    }
    // Sizes count device pixels: 13 by 7 at ratio 2 is 26 by 14.
    EXPECT_EQ(p.image(QStringLiteral("card"), 2).size(), QSize(26, 14));
    // The opaque picture is kept without alpha; the other keeps its edges.
    EXPECT_FALSE(p.image(QStringLiteral("card"), 1).hasAlphaChannel());
    EXPECT_TRUE(p.image(QStringLiteral("dot"), 1).hasAlphaChannel());
    // Ratios not drawn and other names are not in it.
    EXPECT_TRUE(p.image(QStringLiteral("card"), 3).isNull());
    // 1.5 lies between two ratios the pack has, yet neither may stand in for it.
    EXPECT_TRUE(p.image(QStringLiteral("card"), 1.5).isNull());
    EXPECT_TRUE(p.image(QStringLiteral("nothing"), 1).isNull());
    EXPECT_FALSE(p.contains(QStringLiteral("nothing")));
}

// The start's pictures, kept as plain pixels, show as they were given and
// carry the stamp of the pack they came from; another build's pack has
// another stamp.
TEST_F(PicturePackFile, KeepsPicturesAsPixelsWithTheirPacksStamp)
{
    ASSERT_TRUE(PicturePack::write(pack, svgs, {1, 2}));
    PicturePack p;
    ASSERT_TRUE(p.open(pack));
    // One picture with alpha and one without, so a single pixel format forced on both would fail
    // the checks below.
    const QList<PicturePack::Picture> pictures{{QStringLiteral("dot"), 2, p.image(QStringLiteral("dot"), 2)},
                                               {QStringLiteral("card"), 1, p.image(QStringLiteral("card"), 1)}};
    const QString kept = dir.filePath(QStringLiteral("pictures.start"));
    ASSERT_TRUE(PicturePack::writePixels(kept, pictures, p.stamp()));
    PicturePack start;
    ASSERT_TRUE(start.open(kept));
    EXPECT_EQ(start.stamp(), p.stamp());
    for (const PicturePack::Picture& picture : pictures) {
        const QImage shown = start.image(picture.name, picture.ratio);
        // Compared directly, not through samePixels, because here the format must survive too.
        EXPECT_EQ(shown, picture.image) << picture.name.toStdString();
        EXPECT_EQ(shown.format(), picture.image.format());
        EXPECT_EQ(shown.devicePixelRatio(), picture.ratio);
    }
    // The first pack has dot at ratio 1 as well, but it was not among the pictures handed over.
    EXPECT_TRUE(start.image(QStringLiteral("dot"), 1).isNull());

    // The new dot keeps its name and its 9 by 9 size, so a stamp made of names and picture sizes
    // alone would come out equal.
    writeFile(svgs + QStringLiteral("/dot.svg"),
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="9" height="9"><rect width="9" height="9" fill="#000"/></svg>)");
    const QString other = dir.filePath(QStringLiteral("other.pack"));
    ASSERT_TRUE(PicturePack::write(other, svgs, {1, 2}));
    PicturePack changed;
    ASSERT_TRUE(changed.open(other));
    EXPECT_NE(changed.stamp(), p.stamp());
}

TEST_F(PicturePackFile, RefusesWhatIsNotAWholePack)
{
    ASSERT_TRUE(PicturePack::write(pack, svgs, {1, 2}));
    QFile file(pack);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    QByteArray badMagic = whole;
    badMagic[0] = 'X';
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    // With a 16 byte header and 64 byte entries, as the next test counts them, 20 bytes end 4
    // bytes into the first entry. The last case lacks just one byte.
    for (const Case& c : {Case{"empty", {}}, Case{"other magic", badMagic}, Case{"cut in the index", whole.left(20)},
                          Case{"cut in the pixels", whole.left(whole.size() - 1)}}) {
        const QString path = dir.filePath(QStringLiteral("bad.pack"));
        writeFile(path, c.bytes);
        PicturePack p;
        EXPECT_FALSE(p.open(path)) << c.what;
        // After a failed open the object must still take questions, and answer them as if it held
        // no pictures.
        EXPECT_FALSE(p.contains(QStringLiteral("card"))) << c.what;
        EXPECT_TRUE(p.image(QStringLiteral("card"), 1).isNull()) << c.what;
    }
    PicturePack missing;
    EXPECT_FALSE(missing.open(dir.filePath(QStringLiteral("none.pack"))));
}

// Whatever the bytes after the index say, a picture is whole or null, and
// nothing is read or written outside the pack and the picture.
TEST_F(PicturePackFile, DamagedRowsGiveNoPictureAndStayInside)
{
    ASSERT_TRUE(PicturePack::write(pack, svgs, {1, 2}));
    QFile file(pack);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    PicturePack good;
    ASSERT_TRUE(good.open(pack));
    // Three names at two ratios make six entries, so the index ends at 16 + 384 = 400. Damage
    // starts there and leaves the index whole.
    const qsizetype index = 16 + 6 * 64; // six pictures
    const QString path = dir.filePath(QStringLiteral("damaged.pack"));
    int refused = 0;
    for (qsizetype at = index; at < whole.size(); ++at) {
        for (char value : {'\x00', '\x7f', '\xff'}) {
            QByteArray bytes = whole;
            // Writing the value already there would leave a good pack and test nothing.
            if (bytes[at] == value)
                continue;
            bytes[at] = value;
            writeFile(path, bytes);
            PicturePack p;
            // Opening must succeed in spite of the damage; it may show only when a picture is
            // asked for.
            ASSERT_TRUE(p.open(path));
            for (const QString& name : names) {
                for (int ratio : {1, 2}) {
                    // A changed byte may yield wrong pixels without being noticed. What is
                    // required is null or the good picture's size.
                    const QImage image = p.image(name, ratio);
                    if (image.isNull())
                        ++refused;
                    else
                        EXPECT_EQ(image.size(), good.image(name, ratio).size());
                }
            }
        }
    }
    // Without one refusal the loop could pass while no damage was ever detected.
    EXPECT_GT(refused, 0);
}

// The program shows the pictures as their SVGs draw them today, whether they
// come from the build's pack or from the files.
TEST(Pictures, ShownAsTheirSvgsDrawThemAtOneAndTwoX)
{
    const QFileInfoList files = QDir(Images::directory()).entryInfoList({QStringLiteral("*.svg")});
    // An empty folder would let the loop pass without checking a picture.
    ASSERT_FALSE(files.isEmpty());
    for (const QFileInfo& file : files) {
        // Pictures are asked for under a .png name although the files are SVGs. Only the last
        // suffix is cut: a.b.svg would be asked for as a.b.png.
        const QString name = file.completeBaseName() + QStringLiteral(".png");
        for (qreal ratio : {1.0, 2.0}) {
            const QPixmap shown = Images::named(name, ratio);
            EXPECT_EQ(shown.devicePixelRatio(), ratio) << name.toStdString();
            EXPECT_TRUE(samePixels(shown.toImage(), PicturePack::renderSvg(file.filePath(), ratio)))
                << name.toStdString() << " at " << ratio;
        }
    }
}
