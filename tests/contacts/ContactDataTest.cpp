/*
 * Checks how contacts are read from the address book, named, indexed by number and turned into
 * caller lists. Tests of plain formatting build loose contacts with person(), while tests of the
 * cache write to the book through the fixture's addPerson. ContactData fills its cache from the
 * book on first need and then keeps it, so a test that changes the book later has to call
 * contactsArray(true) to see the change. The last tests open further handles on the same database
 * file to show what has really been saved and what happens when the book is denied or unreadable.
 */
#include "tests/ringtones/RingtonesFixture.h"

#include "tests/support/TestSupport.h"

#include <QBuffer>

namespace {

// Makes a contact from a record that is never added to the address book, so it suits checks that
// need only the contact's own fields and not the cache or a record id.
ABContactPtr person(const QString& last, const QString& first, const QStringList& phones,
                    const QString& organization = QString())
{
    plat::AddressBook::Person record;
    record.lastName = last;
    record.firstName = first;
    record.organization = organization;
    for (const QString& phone : phones)
        record.phones.append({phone, QString()});
    return ABContact::contactWithRecord(record);
}

} // namespace

using ContactDataTest = RingtonesTest;

TEST_F(ContactDataTest, NumbersKeepTheirDigitsAndLoseTheChinesePrefix)
{
    // Only ASCII digits are kept, so full-width ones vanish. A leading 86 or 0086 is dropped when
    // a mobile number of 11 digits remains: 8613800138000 loses it, but 861012345678 would leave
    // 10 digits and stays whole. The 0086 inside 810086 is not at the start and is left alone.
    const struct { QString in; QString out; } cases[] = {
        {QStringLiteral("+1 (23) 4-56"), QStringLiteral("123456")},
        {QStringLiteral("+86 138 0013 8000"), QStringLiteral("13800138000")},
        {QStringLiteral("0086-138-0013-8000"), QStringLiteral("13800138000")},
        {QStringLiteral("8613800138000"), QStringLiteral("13800138000")},
        {QStringLiteral("86 10 1234 5678"), QStringLiteral("861012345678")},
        {QStringLiteral("+8 10086"), QStringLiteral("810086")},
        {QStringLiteral("１２3"), QStringLiteral("3")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContactData::getPhoneNumberFomat(c.in), c.out) << c.in.toStdString();
    // Text without digits gives an empty string that is not null, whereas a null input gives null.
    // A caller that tests only isEmpty cannot tell the two apart.
    EXPECT_TRUE(ContactData::getPhoneNumberFomat(QStringLiteral("abc")).isEmpty());
    EXPECT_FALSE(ContactData::getPhoneNumberFomat(QStringLiteral("abc")).isNull());
    EXPECT_TRUE(ContactData::getPhoneNumberFomat(QString()).isNull());
    EXPECT_TRUE(ContactData::getPhoneNumberFomat(QStringLiteral("")).isNull());
}

TEST_F(ContactDataTest, NamesShownForAContact)
{
    // Last and first name are joined with a space, but a last name and an organization without
    // one. An organization alone is trimmed. With no name at all the display falls back to the
    // first phone as it was typed, 12 34 and not 1234, and then to the word for unknown.
    const struct { ABContactPtr contact; QString name; QString display; } cases[] = {
        {person(QStringLiteral("张"), QStringLiteral("三"), {}), QStringLiteral("张 三"), QStringLiteral("张 三")},
        {person(QString(), QStringLiteral("小明"), {QStringLiteral("1")}), QStringLiteral("小明"), QStringLiteral("小明")},
        {person(QStringLiteral("王"), QString(), {}, QStringLiteral("移动")), QStringLiteral("王移动"), QStringLiteral("王移动")},
        {person(QString(), QString(), {}, QStringLiteral(" 顺丰 ")), QStringLiteral("顺丰"), QStringLiteral("顺丰")},
        {person(QString(), QString(), {QStringLiteral("12 34"), QStringLiteral("5")}), QString(), QStringLiteral("12 34")},
        {person(QString(), QString(), {}), QString(), QStringLiteral("未知")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.contact->contactName(), c.name);
        // Follows contactName and not displayName, so a contact displayed by its phone number
        // still counts as nameless.
        EXPECT_EQ(c.contact->noName(), c.name.isEmpty());
        EXPECT_EQ(c.contact->displayName(), c.display);
    }
}

TEST_F(ContactDataTest, CallerListsHaveOneGroupPerContactWithNumbers)
{
    const auto a = person(QStringLiteral("A"), QString(), {});
    const auto b = person(QStringLiteral("B"), QString(), {QStringLiteral("12")});
    // The middle phone has no digits. It tells apart the lists that skip such a number from the
    // one that keeps its place.
    const auto c = person(QStringLiteral("C"), QString(), {QStringLiteral("3"), QStringLiteral("abc"), QStringLiteral("4")});
    // The name holds both separators of the caller lists, the bar between contacts and the comma
    // between numbers. They must come out as spaces, or the name would break into extra groups.
    const auto d = person(QStringLiteral("王|五"), QStringLiteral("老,大"), {QStringLiteral("+86 138 0013 8000"), QStringLiteral("1-2")});
    const auto e = person(QString(), QString(), {QStringLiteral("(45) 6")});

    // A has no phones and is left out of both strings. C's phone without digits is skipped, which
    // leaves 3,4 as its group.
    EXPECT_EQ(ContactData::getAllPhoneNumberWithContacts({a, b, c}),
              (QVariantMap{{QStringLiteral("caller"), QStringLiteral("12|3,4")}, {QStringLiteral("callername"), QStringLiteral("B|C")}}));
    const QVariantMap list = ContactData::getAllPhoneNumberWithContacts({d, a, e, b});
    EXPECT_EQ(list.value(QStringLiteral("caller")).toString(), QStringLiteral("13800138000,12|456|12"));
    EXPECT_EQ(list.value(QStringLiteral("callername")).toString(), QStringLiteral("王 五 老 大|(45) 6|B"));
    // The two strings are matched by position, group by group, so they must hold the same number
    // of bars.
    EXPECT_EQ(list.value(QStringLiteral("caller")).toString().count(u'|'), list.value(QStringLiteral("callername")).toString().count(u'|'));
    EXPECT_TRUE(ContactData::getAllPhoneNumberWithContacts({a}).isEmpty());

    // Unlike the joined list, this one keeps an empty entry for the phone without digits, so its
    // indexes still line up with the contact's phones.
    EXPECT_EQ(ContactData::getAllPhoneNumbersWithContact(c), (QStringList{QStringLiteral("3"), QStringLiteral(""), QStringLiteral("4")}));
    EXPECT_TRUE(ContactData::getAllPhoneNumberWithContact(a).isNull());
    // A contact without phones adds nothing, but equal numbers are not merged: B's 12 and the last
    // number of the fourth contact, 1-2, both appear as 12.
    EXPECT_EQ(ContactData::getAllContactLastPhoneNumberWithContacts({a, b, c, d}),
              (QStringList{QStringLiteral("12"), QStringLiteral("4"), QStringLiteral("12")}));
    // Three numbers give two keys, because 12 and 1-2 are the same once formatted.
    EXPECT_EQ(ContactData::phoneNumberDictWithContacts({b, d}).keys(),
              (QStringList{QStringLiteral("12"), QStringLiteral("13800138000")}));
    // One shared number is enough: 9 is unknown, 12 is in the dictionary.
    EXPECT_TRUE(ContactData::isContactPhones_inPhoneDict({QStringLiteral("9"), QStringLiteral("12")},
                                                         ContactData::phoneNumberDictWithContacts({b})));
    EXPECT_FALSE(ContactData::isContactPhones_inPhoneDict({}, ContactData::phoneNumberDictWithContacts({b})));
    EXPECT_FALSE(ContactData::isContactPhones_inPhoneDict({QStringLiteral("12")}, {}));
}

TEST_F(ContactDataTest, CacheIndexesTheBookByNumberAndRecordId)
{
    // The first two phones are two spellings of one number and both format to 13800138000, so this
    // contact reaches the index twice under the same key.
    const int zhang = addPerson(QStringLiteral("张"), QStringLiteral("三"),
                                {QStringLiteral("+86 138 0013 8000"), QStringLiteral("0086 13800138000"), QStringLiteral("021 1234")});
    const int li = addPerson(QStringLiteral("李"), QStringLiteral("四"), {QStringLiteral("139-0000-1111")});
    const int nobody = addPerson(QString(), QString());

    // Has to run before any call that fills the cache; the lookup on the next line does so, and
    // afterwards this method finds the contact too.
    EXPECT_FALSE(ContactData::getContactWithRecoID(zhang)) << "never builds the cache";
    const ABContactPtr found = ContactData::contactWithRecID(zhang);
    ASSERT_TRUE(found);
    EXPECT_EQ(ContactData::getContactWithRecoID(zhang), found);
    EXPECT_EQ(ContactData::contactsArray().size(), 3);
    EXPECT_EQ(ContactData::contactWithRecID(nobody)->displayName(), QStringLiteral("未知"));

    // The 11-digit caller finds the contact stored with a prefix.
    const auto owners = ContactData::contactsInAddressBookByPhones(QStringList{QStringLiteral("13800138000"), QStringLiteral("0211234")});
    // Both callers belong to the same person, who is still listed only once.
    ASSERT_EQ(owners.size(), 1);
    EXPECT_EQ(owners.first()->recordID(), zhang);
    // The callers themselves are not formatted. Only the numbers stored in the book are, so a
    // caller with a prefix finds nothing.
    EXPECT_TRUE(ContactData::contactsInAddressBookByPhones(QStringList{QStringLiteral("+8613800138000")}).isEmpty());

    // Five callers give three entries: 0 is dropped, the two numbers of one contact become one
    // name, and 555, which nobody owns, stands for itself after the names.
    const QStringList named = ContactData::contactNamesOrPhonesInAddressBookByPhones(
        {{QStringLiteral("0"), 1}, {QStringLiteral("13800138000"), 1}, {QStringLiteral("0211234"), 1},
         {QStringLiteral("13900001111"), 1}, {QStringLiteral("555"), 1}});
    EXPECT_EQ(QSet<QString>(named.begin(), named.end()),
              (QSet<QString>{QStringLiteral("张 三"), QStringLiteral("李 四"), QStringLiteral("555")}));
    // The set above would hide a repeated name, so the size is checked on its own.
    EXPECT_EQ(named.size(), 3);
    EXPECT_EQ(named.last(), QStringLiteral("555"));

    // A forced rebuild makes new records.
    addPerson(QStringLiteral("王"), QStringLiteral("五"));
    // The cache does not notice the added person; the count stays at 3 until the forced call.
    EXPECT_EQ(ContactData::contactsArray().size(), 3);
    EXPECT_EQ(ContactData::contactsArray(true).size(), 4);
    // Pointers obtained before a rebuild no longer match those in the cache. Code that keeps a
    // contact across one has to compare record ids.
    EXPECT_NE(ContactData::contactWithRecID(zhang), found);
    EXPECT_FALSE(ContactData::contactsArray().contains(found));
    EXPECT_EQ(ContactData::contactWithRecID(li)->phoneLabels(), QStringList{plat::AddressBook::kMobileLabel});
}

TEST_F(ContactDataTest, EmptyBookGivesEmptyAnswers)
{
    EXPECT_TRUE(ContactData::contactsArray().isEmpty());
    EXPECT_FALSE(ContactData::contactWithRecID(1));
    EXPECT_EQ(ContactData::contactNamesOrPhonesInAddressBookByPhones({{QStringLiteral("0"), 1}, {QStringLiteral("123"), 1}}),
              QStringList{QStringLiteral("123")});
    EXPECT_TRUE(ContactData::contactsInAddressBookByPhones(QStringList{QStringLiteral("123")}).isEmpty());
    // Built while empty, it stays empty until forced.
    addPerson(QStringLiteral("张"), QStringLiteral("三"));
    // An empty result counts as a filled cache, so an ordinary call does not read the book again.
    EXPECT_TRUE(ContactData::contactsArray().isEmpty());
    EXPECT_EQ(ContactData::contactsArray(true).size(), 1);
}

TEST_F(ContactDataTest, PrefixSearchIgnoresCase)
{
    // The search must stand at the start of the text, and a search longer than the text fails. A
    // null search matches nothing, and a null text is matched by nothing here.
    const struct { QString text; QString search; bool match; } cases[] = {
        {QStringLiteral("Zhang San"), QStringLiteral("zh"), true},
        {QStringLiteral("ZS"), QStringLiteral("zsx"), false},
        {QStringLiteral("张三"), QStringLiteral("张"), true},
        {QStringLiteral("张三"), QStringLiteral(""), true},
        {QStringLiteral("张三"), QString(), false},
        {QString(), QStringLiteral("a"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContactData::searchResult_searchText(c.text, c.search), c.match) << c.text.toStdString() << "/" << c.search.toStdString();
    EXPECT_TRUE(ContactData::doesStringContain_Withstr(QStringLiteral("a|b"), QStringLiteral("|")));
    EXPECT_FALSE(ContactData::doesStringContain_Withstr(QStringLiteral("ab"), QStringLiteral(",")));
}

TEST_F(ContactDataTest, PhotosAndTheCoreHookReadTheBook)
{
    const int id = addPerson(QStringLiteral("张"), QStringLiteral("三"), {QStringLiteral("1")});
    ContactDataHook* hook = ContactDataHook::instance();
    const ABContactPtr contact = hook->contactWithRecID(id);
    ASSERT_TRUE(contact);
    EXPECT_EQ(hook->recordID(contact), id);
    EXPECT_EQ(hook->displayName(contact), QStringLiteral("张 三"));
    EXPECT_TRUE(hook->image(contact).isNull());

    QImage photo(30, 20, QImage::Format_RGB32);
    photo.fill(Qt::red);
    // Changes only the shared instance's pending state. A separate handle on the same file sees
    // the photo after save() and not before.
    contact->setImage(photo);
    EXPECT_TRUE(plat::AddressBook::instance()->hasUnsavedChanges());
    EXPECT_TRUE(plat::AddressBook(plat::Paths::addressBookDatabase()).imageData(id).isEmpty()) << "not saved yet";
    ASSERT_TRUE(plat::AddressBook::instance()->save());
    const plat::AddressBook other(plat::Paths::addressBookDatabase());
    EXPECT_EQ(contact->imageIn(other).size(), QSize(30, 20));
    EXPECT_EQ(hook->image(contact).pixelColor(5, 5), QColor(Qt::red));

    // A null image removes the photo. The handle opened before this save sees the removal, so it
    // reads the file on request and does not keep a copy from its opening.
    contact->setImage(QImage());
    ASSERT_TRUE(plat::AddressBook::instance()->save());
    EXPECT_TRUE(contact->imageIn(other).isNull());
}

TEST_F(ContactDataTest, ChangeThroughAnotherHandleReachesTheCallback)
{
    QObject receiver;
    int changes = 0;
    plat::AddressBook::instance()->setChangeCallback(&receiver, [&] { ++changes; });
    addPerson(QStringLiteral("自己"), QStringLiteral("写的"));

    // A second handle on the same file plays the part of another program that edits the book.
    plat::AddressBook second(plat::Paths::addressBookDatabase());
    plat::AddressBook::Person person;
    person.lastName = QStringLiteral("李");
    ASSERT_GT(second.addPerson(person), 0);
    EXPECT_TRUE(test::waitUntil([&] { return changes > 0; }));
    // The callback only reports a change. The cache still has to be rebuilt by force to hold both
    // people.
    EXPECT_EQ(ContactData::contactsArray(true).size(), 2);
}

TEST_F(ContactDataTest, DeniedOrUnreadableBookHasNoContactsAndIsKept)
{
    addPerson(QStringLiteral("张"), QStringLiteral("三"));
    ASSERT_TRUE(plat::AddressBook::instance()->setAuthorizationStatus(plat::AddressBook::Authorization::Denied));
    EXPECT_TRUE(ContactData::contactsArray(true).isEmpty());

    // The old instance is dropped before its file is replaced, so the next instance() has to open
    // the new content.
    plat::AddressBook::resetInstance();
    const QByteArray garbage(4096, 'x');
    QFile::remove(plat::Paths::addressBookDatabase());
    writeFile(plat::Paths::addressBookDatabase(), garbage);
    // An unreadable file still yields an instance, but one that is not open, has an error text and
    // reports Restricted.
    EXPECT_FALSE(plat::AddressBook::instance()->isOpen());
    EXPECT_FALSE(plat::AddressBook::instance()->errorString().isEmpty());
    EXPECT_EQ(plat::AddressBook::instance()->authorizationStatus(), plat::AddressBook::Authorization::Restricted);
    EXPECT_TRUE(ContactData::contactsArray(true).isEmpty());
    EXPECT_FALSE(plat::AddressBook::create(plat::Paths::addressBookDatabase()));
    // Neither opening nor create() may replace a file that cannot be read; its bytes must survive
    // unchanged.
    EXPECT_EQ(readAll(plat::Paths::addressBookDatabase()), garbage);
}
