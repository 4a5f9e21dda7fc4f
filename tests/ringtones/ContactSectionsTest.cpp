/*
 * Checks how contacts are grouped under index letters, remembered in a cache file, matched with
 * call history and pictures, and searched. People are written to the address book first; build()
 * then loads them and hands the list to a ContactSections object, whose public members are
 * compared with literal lists. Rebuilding with the same object stands for a later load, so the
 * cache file on disk carries state from one build to the next. Searches need a build before them,
 * because they work on the contacts loaded there.
 */
#include "tests/ringtones/RingtonesFixture.h"

#include "ringtones/ContactSections.h"
#include "ringtones/PinyinTable.h"

#include "platform/CallHistory.h"

namespace {

// Keeps the order of the contacts, so comparing the result with a list checks sorting as well as
// content.
QStringList names(const QList<ABContactPtr>& contacts)
{
    QStringList list;
    for (const auto& contact : contacts)
        list.append(contact->displayName());
    return list;
}

} // namespace

class ContactSectionsTest : public RingtonesTest
{
protected:
    // Call it after people are added or changed, since the sections see only the list loaded here.
    // The same list is returned so that a test can look at the contact objects the sections were
    // given.
    QList<ABContactPtr> build(ContactSections& sections)
    {
        const auto contacts = ContactData::contactsArray(true);
        sections.initData(contacts, plat::AddressBook::instance());
        return contacts;
    }
    static QVariantMap cacheFile() { return plist(ContactSections::cacheFilePath()); }
};

TEST_F(ContactSectionsTest, PinyinFirstLetters)
{
    // Chinese characters give a lower-case letter, while ASCII letters and digits come back
    // unchanged, so 'A' stays upper case. 0x9FA6 lies just past 0x9FA5, the last ideograph of the
    // original Unicode block, and 0x3000 is the ideographic space; both give '#'.
    const struct { QChar c; QChar letter; } cases[] = {
        {u'张', u'z'}, {u'赵', u'z'}, {u'三', u's'}, {u'李', u'l'}, {u'王', u'w'}, {u'一', u'y'},
        {QChar(0x9FA6), u'#'}, {u'A', u'A'}, {u'z', u'z'}, {u'1', u'1'}, {QChar(0x3000), u'#'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PinyinTable::pinyinFirstLetter(c.c), c.letter) << int(c.c.unicode());
    // One letter per character: 张, 小, 三 give z, x, s. In the second name the blank is dropped
    // rather than turned into '#'.
    EXPECT_EQ(ContactSections::initialsOf(QStringLiteral("张小三")), QStringLiteral("zxs"));
    EXPECT_EQ(ContactSections::initialsOf(QStringLiteral("孙 小美")), QStringLiteral("sxm"));
}

TEST_F(ContactSectionsTest, SectionKeysAndTheirOrder)
{
    // The first three names start with characters that have several readings, and the reading used
    // as a family name decides: 曾 is zeng and not ceng, 查 is zha and not cha, 单 is shan and not
    // dan. Upper and lower case share one section, a leading digit is its own key, and people
    // without a name go under '#'.
    const struct { QString last; QString first; QStringList phones; QString key; } people[] = {
        {QStringLiteral("曾"), QStringLiteral("小"), {}, QStringLiteral("Z")},
        {QStringLiteral("查理"), QString(), {}, QStringLiteral("Z")},
        {QStringLiteral("单田"), QString(), {}, QStringLiteral("S")},
        {QStringLiteral("张三"), QString(), {}, QStringLiteral("Z")},
        {QStringLiteral("alice"), QString(), {}, QStringLiteral("A")},
        {QStringLiteral("Alice"), QString(), {}, QStringLiteral("A")},
        {QStringLiteral("1号"), QString(), {}, QStringLiteral("1")},
        {QString(), QString(), {QStringLiteral("139 0000")}, QStringLiteral("#")},
        {QString(), QString(), {QStringLiteral("138 0000")}, QStringLiteral("#")},
    };
    for (const auto& p : people)
        addPerson(p.last, p.first, p.phones);

    ContactSections sections;
    build(sections);
    // '#' comes last, although its character code, 0x23, is below that of '1', 0x31. A plain sort
    // of the keys would put it first.
    EXPECT_EQ(sections.contactKeys, (QStringList{QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("S"),
                                                 QStringLiteral("Z"), QStringLiteral("#")}));
    for (const auto& p : people) {
        // Rebuilds the expected display name: the first phone number if there is no name, the
        // family name alone, or both parts with a blank, as in "曾 小". A row without a family name
        // therefore needs a phone number.
        const QString shown = p.last.isEmpty() ? p.phones.first() : (p.first.isEmpty() ? p.last : p.last + u' ' + p.first);
        EXPECT_TRUE(names(sections.sectionDics.value(p.key)).contains(shown)) << shown.toStdString();
    }
    // Within a section the order is not that of insertion: "Alice" was added after "alice" but
    // comes first, as 'A' is 0x41 and 'a' is 0x61.
    EXPECT_EQ(names(sections.sectionDics.value(QStringLiteral("A"))), (QStringList{QStringLiteral("Alice"), QStringLiteral("alice")}));
    // The order agrees with the code points of the first characters, 0x5F20, 0x66FE and 0x67E5,
    // not with their pinyin.
    EXPECT_EQ(names(sections.sectionDics.value(QStringLiteral("Z"))),
              (QStringList{QStringLiteral("张三"), QStringLiteral("曾 小"), QStringLiteral("查理")}));
    EXPECT_EQ(names(sections.sectionDics.value(QStringLiteral("#"))), (QStringList{QStringLiteral("138 0000"), QStringLiteral("139 0000")}));

    // Every named contact's key is remembered; nameless ones are not.
    const QVariantMap cache = cacheFile();
    // Nine people less the two with only a number. "alice" and "Alice" count as two names, so the
    // cache distinguishes case.
    EXPECT_EQ(cache.size(), 7);
    EXPECT_EQ(cache.value(QStringLiteral("曾 小")).toString(), QStringLiteral("Z"));
    EXPECT_FALSE(cache.contains(QStringLiteral("138 0000")));
}

TEST_F(ContactSectionsTest, RememberedKeysWinAndTheCacheIsWrittenOnlyWhenItGrows)
{
    const int id = addPerson(QStringLiteral("张三"), QString());
    addPerson(QStringLiteral("李四"), QString());
    // Q is a key the pinyin of 张 could not give, so finding it later proves that it came from the
    // cache.
    ASSERT_TRUE(plat::PropertyList::writeFile(ContactSections::cacheFilePath(),
                                              QVariantMap{{QStringLiteral("张三"), QStringLiteral("Q")}},
                                              plat::PropertyList::Format::Binary));
    ContactSections sections;
    build(sections);
    EXPECT_EQ(sections.contactKeys, (QStringList{QStringLiteral("L"), QStringLiteral("Q")}));
    // The seeded entry plus the one worked out for 李四.
    EXPECT_EQ(cacheFile().size(), 2);

    // Nothing new: the file stays as it is, byte for byte.
    const QByteArray before = readAll(ContactSections::cacheFilePath());
    build(sections);
    EXPECT_EQ(readAll(ContactSections::cacheFilePath()), before);

    // A renamed contact adds its new name and keeps the old one.
    auto db = plat::SqlDatabase::open(plat::Paths::addressBookDatabase());
    // Changes the row through a separate connection, so the next build has to notice a change that
    // did not pass through the address book object.
    ASSERT_TRUE(db->exec(QStringLiteral("UPDATE ABPerson SET Last = ? WHERE ROWID = ?"), {QStringLiteral("王五"), id}));
    build(sections);
    // 张三, 李四 and 王五: names are added to the cache but not dropped when a contact loses them.
    EXPECT_EQ(cacheFile().size(), 3);
    EXPECT_EQ(cacheFile().value(QStringLiteral("王五")).toString(), QStringLiteral("W"));
    EXPECT_EQ(cacheFile().value(QStringLiteral("张三")).toString(), QStringLiteral("Q"));
}

TEST_F(ContactSectionsTest, EmptyListOrUnreadableCache)
{
    ContactSections sections;
    build(sections);
    EXPECT_TRUE(sections.contactKeys.isEmpty());
    // With no contacts there is nothing to remember, so no file is created.
    EXPECT_FALSE(QFileInfo::exists(ContactSections::cacheFilePath()));

    writeFile(ContactSections::cacheFilePath(), "garbage");
    addPerson(QStringLiteral("张三"), QString());
    build(sections);
    EXPECT_EQ(sections.contactKeys, QStringList{QStringLiteral("Z")});
    // The unreadable cache is kept under a second name before a new one takes its place, and the
    // keys are worked out afresh.
    EXPECT_EQ(readAll(ContactSections::cacheFilePath() + QStringLiteral(".bad")), "garbage");
    EXPECT_EQ(cacheFile().value(QStringLiteral("张三")).toString(), QStringLiteral("Z"));
}

TEST_F(ContactSectionsTest, FrequentContactsComeFromTheCallHistory)
{
    const int a = addPerson(QStringLiteral("张三"), QString());
    const int b = addPerson(QStringLiteral("李四"), QString());
    addPerson(QStringLiteral("王五"), QString());
    ASSERT_TRUE(plat::CallHistory::create(plat::CallHistory::path()));
    // 李四 gets two calls, 张三 one and 王五 none.
    for (int id : {b, a, b})
        ASSERT_TRUE(plat::CallHistory::addCall(plat::CallHistory::path(), QStringLiteral("1"), id, QDateTime::currentDateTimeUtc(), 1, false));

    ContactSections sections;
    build(sections);
    // A contact with no calls is left out, and the number of calls does not set the order: 李四 has
    // more but stands second.
    EXPECT_EQ(names(sections.frequentContacts), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    // Being frequent does not take a contact out of its letter section.
    EXPECT_TRUE(names(sections.sectionDics.value(QStringLiteral("Z"))).contains(QStringLiteral("张三")));
}

TEST_F(ContactSectionsTest, SmallPicturesComeFromPhotos)
{
    const int id = addPerson(QStringLiteral("张三"), QString());
    addPerson(QStringLiteral("李四"), QString());
    QImage photo(240, 240, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    ContactData::contactWithRecID(id)->setImage(photo);
    // The picture is set on the contact and saved before build() loads the list again.
    ASSERT_TRUE(plat::AddressBook::instance()->save());

    ContactSections sections;
    // Holds on to the loaded contacts, because applySmallImages() puts the pictures on these
    // objects.
    const auto contacts = build(sections);
    ASSERT_EQ(sections.smallImages.size(), 1);
    sections.applySmallImages();
    // Both sides are booleans: for 张三 each is false, for 李四 each is true, so one line checks that
    // the picture is there and that it is not given to the wrong contact.
    for (const auto& contact : contacts)
        EXPECT_EQ(contact->smallImg().isNull(), contact->recordID() != id);
}

TEST_F(ContactSectionsTest, SearchByInitialsOrName)
{
    for (const QString& name : {QStringLiteral("张三"), QStringLiteral("赵四"), QStringLiteral("张小三"), QStringLiteral("Zhang San")})
        addPerson(name, QString());
    // As phones store most people: family name and given name, shown with a blank.
    addPerson(QStringLiteral("王"), QStringLiteral("五"));
    addPerson(QStringLiteral("孙"), QStringLiteral("小美"));
    ContactSections sections;
    build(sections);
    // Text matches from the start of the initials or of the name, ignoring case. "zs" finds 张三 but
    // not 张小三, whose initials are zxs, and "zxsa" is longer than those. Latin letters stand for
    // themselves, so "zh" and "zhangs" find only Zhang San, while "san" finds nobody because it is
    // not at the start. A lone blank finds nothing.
    const struct { QString text; QStringList found; } cases[] = {
        {QStringLiteral("zs"), {QStringLiteral("张三"), QStringLiteral("赵四")}},
        {QStringLiteral("ZS"), {QStringLiteral("张三"), QStringLiteral("赵四")}},
        {QStringLiteral("z"), {QStringLiteral("Zhang San"), QStringLiteral("张三"), QStringLiteral("张小三"), QStringLiteral("赵四")}},
        {QStringLiteral("张"), {QStringLiteral("张三"), QStringLiteral("张小三")}},
        {QStringLiteral("zh"), {QStringLiteral("Zhang San")}},
        {QStringLiteral("san"), {}},
        {QStringLiteral("zxsa"), {}},
        // Blanks count neither in the initials nor in what is typed.
        {QStringLiteral("ww"), {QStringLiteral("王 五")}},
        {QStringLiteral("sxm"), {QStringLiteral("孙 小美")}},
        {QStringLiteral("s xm"), {QStringLiteral("孙 小美")}},
        {QStringLiteral("zhangs"), {QStringLiteral("Zhang San")}},
        {QStringLiteral("王 "), {QStringLiteral("王 五")}},
        {QStringLiteral(" "), {}},
    };
    for (const auto& c : cases) {
        // One object serves all searches, so each must replace the former result: "san" has to
        // empty what "zh" found.
        sections.doSearch(c.text);
        QStringList found = names(sections.filteredArray);
        // Both lists are sorted, so the order of the search result is not checked.
        found.sort();
        QStringList expected = c.found;
        expected.sort();
        EXPECT_EQ(found, expected) << c.text.toStdString();
    }
}
