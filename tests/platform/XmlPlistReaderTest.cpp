/*
 * Compares two ways of reading XML property lists: the fast XmlPlistReader, which returns an
 * invalid QVariant for input it does not take, and libplist, whose result is the reference.
 * PropertyList::fromData has to match that reference whether or not the fast reader takes the
 * bytes. The tests feed both with forms the fast reader must take, forms it must decline, deep
 * nesting, and a file cut or altered at each position. The last test covers PropertyList::readFile
 * with a callback that converts the elements of one list, checked against reading the whole file
 * first and converting afterwards.
 */
#include "platform/PropertyList.h"
#include "platform/XmlPlistReader.h"
#include "tests/support/SameValue.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using plat::PropertyList;
using plat::XmlPlistReader;
using test::sameValue;

namespace {

// Puts body inside a standard header and plist element. The parts are joined as byte arrays, so a
// body built with an explicit length keeps a NUL byte. The NUL case below passes 20 bytes: 8 for
// the opening tag, 3 for the text and 9 for the closing tag.
QByteArray plist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// Whatever the fast reader accepts reads as libplist reads it, and
// PropertyList gives libplist's result either way.
void expectAgreement(const QByteArray& bytes)
{
    const QVariant fast = XmlPlistReader::read(bytes);
    const QVariant full = PropertyList::fromDataWithLibplist(bytes);
    // An invalid fast result is acceptable here, because declining is allowed for any input. Only
    // a value that was returned has to match, so this helper cannot show that the fast reader took
    // something; tests that need that assert it themselves.
    if (fast.isValid()) {
        EXPECT_TRUE(sameValue(fast, full)) << bytes.constData();
    }
    EXPECT_TRUE(sameValue(PropertyList::fromData(bytes), full)) << bytes.constData();
}

struct Case {
    const char* name;
    QByteArray bytes;
};

} // namespace

TEST(XmlPlistReader, ReadsTheUsualFormAsLibplistDoes)
{
    // Several rows sit on the edge of what the fast reader must take. The integers run up to
    // 18446744073709551615 and down to -9223372036854775808, while the test of declined forms uses
    // the next number beyond each end. One date is 2147483647 seconds after 1970, the largest
    // signed 32-bit count, and others lie before 1970 or on a leap day. The repeated key "a" has
    // two different values, so the readers must also agree on which one stays.
    const Case cases[] = {
        {"every kind", plist("<dict><key>s</key><string>铃声 ringtone</string><key>t</key><true/>"
                             "<key>f</key><false/><key>i</key><integer>42</integer><key>r</key><real>2.5</real>"
                             "<key>d</key><date>2013-05-01T08:30:00Z</date><key>b</key><data>AAH/</data></dict>")},
        {"nesting and empty containers",
         plist("<array><dict/><array/><dict><key>a</key><array><array><dict><key>x</key><array/></dict></array>"
               "</array></dict></array>")},
        {"empty elements and text", plist("<array><string/><string></string><string>  \n\t </string></array>")},
        {"predefined entities", plist("<dict><key>&lt;k&gt;</key><string>a &amp; b &apos;c&apos; &quot;d&quot; "
                                      "x&gt;y</string></dict>")},
        {"character references", plist("<array><string>&#65;&#x4e2d;&#x1F600;&#160;</string>"
                                       "<string>&#0065;</string></array>")},
        {"non-ASCII and raw >", plist("<dict><key>名字</key><string>来电 > 铃声 😀 é</string></dict>")},
        {"integers", plist("<array><integer>0</integer><integer>-0</integer><integer>-1</integer>"
                           "<integer>9223372036854775807</integer><integer>9223372036854775808</integer>"
                           "<integer>18446744073709551615</integer><integer>-9223372036854775808</integer>"
                           "</array>")},
        {"reals", plist("<array><real>0</real><real>-0.0</real><real>1.</real><real>3.14159265358979323846</real>"
                        "<real>1e10</real><real>1E-5</real><real>-2.5e+3</real><real>1.7976931348623157e308</real>"
                        "<real>0.1</real><real>123456789012345678901234567890</real></array>")},
        {"dates", plist("<array><date>2001-01-01T00:00:00Z</date><date>1970-01-01T00:00:00Z</date>"
                        "<date>2038-01-19T03:14:07Z</date><date>2020-02-29T23:59:59Z</date>"
                        "<date>1950-06-15T12:00:00Z</date></array>")},
        {"data with line breaks", plist("<array><data>\n\tSGVs\n\tbG8g\n\td29y\n\tbGQ=\n\t</data><data>QQ==</data>"
                                        "<data></data><data>\n</data><data>Q Q = =</data></array>")},
        {"keys out of order and repeated",
         plist("<dict><key>z</key><integer>1</integer><key>a</key><integer>2</integer>"
               "<key>m</key><string>x</string><key>a</key><string>again</string><key></key><true/></dict>")},
        {"identifier dictionaries", plist("<array><dict><key>CF$UID</key><integer>7</integer></dict>"
                                          "<dict><key>CF$UID</key><integer>-3</integer></dict></array>")},
        {"strings at the top", plist("<string>only</string>")},
        {"no declaration", "<plist version=\"1.0\"><array><true/></array></plist>"},
        {"windows line ends between elements",
         "<?xml version=\"1.0\"?>\r\n<plist version=\"1.0\">\r\n<dict>\r\n<key>a</key>\r\n<true/>\r\n</dict>\r\n</plist>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant fast = XmlPlistReader::read(c.bytes);
        // Without this check a reader that declined everything would pass, since fromData would
        // still give libplist's answer. A failed ASSERT leaves the whole test, so the rows after
        // the failing one are not run; the trace names the row that stopped it.
        ASSERT_TRUE(fast.isValid());
        const QVariant full = PropertyList::fromDataWithLibplist(c.bytes);
        ASSERT_TRUE(full.isValid());
        EXPECT_TRUE(sameValue(fast, full));
        EXPECT_TRUE(sameValue(PropertyList::fromData(c.bytes), full));
    }
}

TEST(XmlPlistReader, ReadsWhatPropertyListWritesAsLibplistDoes)
{
    QVariantList records;
    // The values change with i to reach different encodings. trkID starts at -5000 and is positive
    // from i = 1 on. The names contain characters that XML must escape. The cover is i % 97 bytes
    // long, so its length runs from 0 to 96 and starts again at 0 when i is 97, which covers empty
    // data and each base64 padding length.
    for (int i = 0; i < 300; ++i) {
        records.append(QVariantMap{
            {QStringLiteral("trkID"), qint64(i) * 1'000'003 - 5000},
            {QStringLiteral("trkName"), QStringLiteral("铃声 <%1> & \"x\"").arg(i)},
            {QStringLiteral("size"), i * 0.37},
            {QStringLiteral("added"), QDateTime::fromSecsSinceEpoch(1'300'000'000 + i * 7919, Qt::UTC)},
            {QStringLiteral("cover"), QByteArray(i % 97, char(i))},
            {QStringLiteral("tags"), QVariantList{QStringLiteral("a"), i % 2 == 0, QVariantMap()}},
        });
    }
    const QByteArray bytes = PropertyList::toData(QVariantMap{{QStringLiteral("list"), records}});
    const QVariant fast = XmlPlistReader::read(bytes);
    // The fast reader has to take PropertyList's own output. If the writer began to emit a form
    // that the reader declines, files would still load through libplist, and only this line would
    // show the change.
    ASSERT_TRUE(fast.isValid());
    EXPECT_TRUE(sameValue(fast, PropertyList::fromDataWithLibplist(bytes)));
}

TEST(XmlPlistReader, GivesUpOnOtherFormsWhichReadAsLibplistReadsThem)
{
    const Case cases[] = {
        {"comment", plist("<!-- note --><dict><key>a</key><true/></dict>")},
        {"CDATA", plist("<string><![CDATA[a<b]]></string>")},
        {"processing instruction", plist("<?page 1?><true/>")},
        {"unknown element", plist("<array><null/></array>")},
        {"attribute", plist("<string id=\"1\">x</string>")},
        {"space inside a tag", plist("<string >x</string >")},
        {"other entity", plist("<string>&nbsp;</string>")},
        {"bare ampersand", plist("<string>a & b</string>")},
        {"control character reference", plist("<string>a&#10;b&#0;c</string>")},
        {"surrogate reference", plist("<string>&#xD800;</string>")},
        {"carriage return in text", plist("<string>a\r\nb</string>")},
        {"invalid UTF-8", plist("<string>\xff\xfe caf\xc3</string>")},
        {"overlong UTF-8", plist("<string>\xc0\xaf</string>")},
        {"octal-looking integer", plist("<integer>010</integer>")},
        {"hex integer", plist("<integer>0x10</integer>")},
        {"plus sign", plist("<integer>+5</integer>")},
        {"spaces around an integer", plist("<integer> 5 </integer>")},
        {"integer past 64 bits", plist("<integer>18446744073709551616</integer>")},
        {"negative past 64 bits", plist("<integer>-9223372036854775809</integer>")},
        {"real without digits", plist("<real>.5</real>")},
        {"real words", plist("<array><real>nan</real><real>inf</real></array>")},
        {"real overflow", plist("<real>1e999</real>")},
        {"date with fraction", plist("<date>2013-05-01T08:30:00.5Z</date>")},
        {"date without zone", plist("<date>2013-05-01T08:30:00</date>")},
        {"date out of range", plist("<array><date>2013-02-30T00:00:00Z</date><date>2100-01-01T00:00:00Z</date>"
                                    "</array>")},
        {"data with bad characters", plist("<data>SGVs!bG8=</data>")},
        {"data padding inside", plist("<data>QQ==QQ==</data>")},
        {"data cut short", plist("<data>QUJ</data>")},
        {"key without value", plist("<dict><key>a</key></dict>")},
        {"value without key", plist("<dict><string>a</string></dict>")},
        {"text between elements", plist("<array>x<true/></array>")},
        {"empty true written long", plist("<true></true>")},
        {"empty key element", plist("<dict><key/><true/></dict>")},
        {"other plist version", "<plist version=\"2.0\"><true/></plist>"},
        {"internal DTD subset", "<!DOCTYPE plist [<!ENTITY a \"b\">]><plist version=\"1.0\"><true/></plist>"},
        {"byte order mark", "\xef\xbb\xbf<plist version=\"1.0\"><true/></plist>"},
        {"two values", plist("<true/><false/>")},
        {"trailing text", plist("<true/>") + "junk"},
        {"no plist element", "<array><true/></array>"},
        {"unclosed", "<plist version=\"1.0\"><array><true/>"},
        {"wrong closing tag", plist("<array><true/></dict>")},
        {"NUL inside", plist(QByteArray("<string>a\0b</string>", 20))},
        {"binary", PropertyList::toData(QVariantMap{{QStringLiteral("a"), true}}, PropertyList::Format::Binary)},
    };
    // The rows mix legal XML, such as comments and CDATA, with broken input, and the fast reader
    // answers both in the same way, with an invalid value. The second check then requires fromData
    // to give whatever libplist makes of the bytes, so no row here states an expected value of its
    // own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(XmlPlistReader::read(c.bytes).isValid());
        EXPECT_TRUE(sameValue(PropertyList::fromData(c.bytes), PropertyList::fromDataWithLibplist(c.bytes)));
    }
}

TEST(XmlPlistReader, NestingPastItsBoundFallsBackAndTheRefusalStays)
{
    // Builds depth opening array tags, one true element and as many closing tags, so nested(300)
    // holds its value inside 300 arrays.
    auto nested = [](int depth) {
        return plist(QByteArray("<array>").repeated(depth) + "<true/>" + QByteArray("</array>").repeated(depth));
    };
    // Within libplist's bound but past the fast reader's: read in full.
    const QByteArray deep = nested(300);
    // These two checks belong together. The fast reader declines 300 levels, so the valid result
    // on the next line can only come from the fallback. The bound that makes PropertyList refuse
    // must therefore lie above 300 levels, and the last check places it below 600.
    EXPECT_FALSE(XmlPlistReader::read(deep).isValid());
    EXPECT_TRUE(PropertyList::fromData(deep).isValid());
    // Past the bound PropertyList keeps: still refused.
    EXPECT_FALSE(PropertyList::fromData(nested(600)).isValid());
}

TEST(XmlPlistReader, CutOrDamagedFilesNeverReadOtherwiseThanLibplistReadsThem)
{
    const QByteArray file = plist("<dict><key>a&amp;b</key><array><string>铃&#x41;</string><integer>-12</integer>"
                                  "<real>1.5e3</real><date>2013-05-01T08:30:00Z</date><data>AAH/\n</data>"
                                  "<true/><dict/></array><key>z</key><string/></dict>");
    // The loop includes both ends: n = 0 passes an empty array and n = file.size() passes the
    // undamaged file. Cuts in between fall inside tags, entities, base64 data and the three-byte
    // character in the first string.
    for (qsizetype n = 0; n <= file.size(); ++n)
        expectAgreement(file.first(n));
    // Each byte replaced by each of a few characters that matter to XML.
    for (qsizetype at = 0; at < file.size(); ++at) {
        // Each position gets ten variants. Where the byte already equals the replacement the file
        // is unchanged, which does no harm because the helper compares the two readings and does
        // not expect a failure.
        for (char c : {'<', '>', '/', '&', ';', '"', ' ', 'x', '0', '\0'}) {
            // The copy is taken anew for each character, so a variant differs from the original in
            // one byte at most and damage does not build up.
            QByteArray damaged = file;
            damaged[at] = c;
            expectAgreement(damaged);
        }
    }
}

// A store's long list read element by element equals the whole reading with
// each element then made into what the store makes of it, whichever reader
// takes the file and however large it is.
TEST(PropertyList, AStoresListReadElementByElementIsTheWholeReadingMadeOver)
{
    // Wraps an element in a two-item list, so 5 becomes ["made", 5]. An element that was skipped
    // stays bare and one converted twice is wrapped twice, and both differ from the expected
    // value.
    const auto made = [](QVariant&& element) { return QVariant(QVariantList{QStringLiteral("made"), element}); };
    // Works out the expected result from a whole reading. With an empty key the root itself must
    // be a list; otherwise the root must be a dictionary whose value under key is a list. In every
    // other case the root comes back unchanged, and lists deeper down are not searched.
    const auto madeOver = [&](QVariant root, const QString& key) {
        const auto over = [&](const QVariant& list) {
            QVariantList out;
            for (const QVariant& element : list.toList())
                out << made(QVariant(element));
            return QVariant(out);
        };
        if (key.isEmpty())
            return root.typeId() == QMetaType::QVariantList ? over(root) : root;
        QVariantMap dict = root.toMap();
        // The type is checked before the assignment because operator[] on a QVariantMap inserts a
        // missing key, which would add an entry that the file does not have.
        if (dict.value(key).typeId() == QMetaType::QVariantList)
            dict[key] = over(dict.value(key));
        // toMap() gives an empty map for a root that is not a dictionary, so such a root is
        // returned itself and not through dict.
        return root.typeId() == QMetaType::QVariantMap ? QVariant(dict) : root;
    };
    const QVariantMap record{{QStringLiteral("objid"), 7}, {QStringLiteral("title"), QStringLiteral("铃声 <1>")},
                             {QStringLiteral("urls"), QVariantList{QStringLiteral("a"), QStringLiteral("b")}}};
    QVariantList many;
    // The content text alone is 80 characters of three UTF-8 bytes each, or 240 bytes a record.
    // Over 6000 records that makes 1,440,000 bytes, above the 1,048,576 that the size check below
    // requires.
    for (int i = 0; i < 6000; ++i)
        many << QVariantMap{{QStringLiteral("objid"), i}, {QStringLiteral("title"), QStringLiteral("铃声 %1").arg(i)},
                            {QStringLiteral("content"), QString(80, u'新')}};
    // One element is itself a list holding a record. It must be converted once as a whole, without
    // its inner record being converted separately.
    const QVariantList mixed{record, 5, QVariantList{record}, QVariantMap()};
    struct Row {
        const char* what;
        QByteArray bytes;
        QString key;
    };
    const QList<Row> rows{
        {"root array", PropertyList::toData(mixed), {}},
        {"dictionary's list", PropertyList::toData(QVariantMap{{QStringLiteral("list"), mixed}, {QStringLiteral("n"), 1}}),
         QStringLiteral("list")},
        {"list nested deeper is left", PropertyList::toData(QVariantMap{{QStringLiteral("x"), QVariantMap{{QStringLiteral("list"), mixed}}}}),
         QStringLiteral("list")},
        {"key that is no list", PropertyList::toData(QVariantMap{{QStringLiteral("list"), 3}}), QStringLiteral("list")},
        {"root dictionary, no key asked", PropertyList::toData(QVariantMap{{QStringLiteral("list"), mixed}}), {}},
        {"binary", PropertyList::toData(QVariantMap{{QStringLiteral("list"), mixed}}, PropertyList::Format::Binary),
         QStringLiteral("list")},
        {"a form only libplist reads", plist("<!-- kept --><array><integer>1</integer><dict/></array>"), {}},
        {"damaged halfway", PropertyList::toData(mixed).chopped(40), {}},
        {"large enough to be mapped", PropertyList::toData(QVariantMap{{QStringLiteral("list"), many}}),
         QStringLiteral("list")},
    };
    // This looks at the last row only, so the large list has to stay at the end of the table. If
    // the records shrink, the check stops the test before the row loses its purpose.
    ASSERT_GT(rows.last().bytes.size(), 1 << 20);
    QTemporaryDir folder;
    for (const Row& row : rows) {
        const QString path = folder.filePath(QStringLiteral("store.plist"));
        QFile file(path);
        // The rows share one path. Truncate removes the previous row's bytes, which would
        // otherwise remain after a shorter file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(row.bytes);
        // Closing flushes QFile's buffer, so that readFile, which opens the path separately, sees
        // all the bytes.
        file.close();
        // The callback form must equal reading first and converting afterwards, also when the file
        // turns out to be damaged. The chopped row loses its last 40 bytes, so its early elements
        // are intact, yet whatever the plain reading returns decides the expected result.
        const QVariant read = PropertyList::readFile(path, row.key, made);
        EXPECT_TRUE(sameValue(read, madeOver(PropertyList::readFile(path), row.key))) << row.what;
    }
}
