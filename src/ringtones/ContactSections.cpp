/*
 * Sorts contacts into sections keyed by a first letter and searches them by initials or name.
 * initData does the main work: it clears the last result, takes each section key from the cache
 * file or works it out, and writes the file back when a key was added. Small pictures are only
 * collected there; applySmallImages later hands them to the contacts. doSearch walks the sections
 * the last build left, so it finds nothing before a build.
 */
#include "ringtones/ContactSections.h"

#include "contacts/ContactData.h"
#include "ringtones/PinyinTable.h"
#include "ringtones/RingtoneSet.h"

#include "core/Global.h"
#include "core/ImageUtil.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kSmallPictureSide = 120;

// Surnames whose usual reading differs from the character's first reading.
const QPair<QString, QString> kSurnameKeys[] = {
    {QStringLiteral("曾"), QStringLiteral("Z")}, {QStringLiteral("解"), QStringLiteral("X")},
    {QStringLiteral("仇"), QStringLiteral("Q")}, {QStringLiteral("朴"), QStringLiteral("P")},
    {QStringLiteral("查"), QStringLiteral("Z")}, {QStringLiteral("能"), QStringLiteral("N")},
    {QStringLiteral("乐"), QStringLiteral("Y")}, {QStringLiteral("单"), QStringLiteral("S")},
};

// Plain code-point order: no locale, upper case before lower case.
bool codePointLess(const QString& a, const QString& b)
{
    // QString compares UTF-16 units, which puts characters beyond U+FFFF before U+E000..U+FFFF;
    // UCS-4 keeps true code-point order.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

bool byDisplayName(const ABContactPtr& a, const ABContactPtr& b)
{
    return codePointLess(a->displayName(), b->displayName());
}

} // namespace

QString ContactSections::cacheFilePath()
{
    return Global::getLocalFolder() + u'/' + kCacheFileName;
}

QString ContactSections::initialsOf(const QString& name)
{
    QString initials;
    initials.reserve(name.size());
    // Only characters in the pinyin table's range become pinyin letters; Latin letters stay as
    // typed, so "Li 三" gives "Lis".
    for (QChar c : name)
        if (!c.isSpace())
            initials.append(PinyinTable::pinyinFirstLetter(c));
    return initials;
}

QString ContactSections::ruleKey(const QString& displayName)
{
    // The surnames come first because the table holds just one reading per character. The front()
    // below needs a non-empty name; initData calls this only for contacts whose noName() is false.
    for (const auto& [surname, key] : kSurnameKeys) {
        if (ContactData::searchResult_searchText(displayName, surname))
            return key;
    }
    return QString(PinyinTable::pinyinFirstLetter(displayName.front())).toUpper();
}

void ContactSections::initData(const QList<ABContactPtr>& contacts, const plat::AddressBook* book)
{
    sectionDics.clear();
    contactKeys.clear();
    filteredArray.clear();
    frequentContacts.clear();
    smallImages.clear();
    if (contacts.isEmpty())
        return;

    // The call history is read once per build, not once per contact.
    const QStringList frequentIDs = RingtoneSet::shared()->getCallHistory();
    const QString cachePath = cacheFilePath();
    QVariantMap cache;
    bool cacheUnreadable = false;
    if (QFileInfo::exists(cachePath)) {
        const QVariant stored = plat::PropertyList::readFile(cachePath);
        // Set when the file exists but holds no map; the build then starts from an empty cache and
        // works every key out anew.
        cacheUnreadable = stored.typeId() != QMetaType::QVariantMap;
        cache = stored.toMap();
    }
    bool changed = false;

    for (const ABContactPtr& contact : contacts) {
        // frequentContacts therefore follows the order of contacts, not that of the calls.
        for (const QString& id : frequentIDs) {
            if (id.toInt() == contact->recordID())
                frequentContacts.append(contact);
        }
        // The picture is kept in smallImages instead of being set on the contact, since this may
        // run off the main thread.
        if (book && contact->smallImg().isNull()) {
            const QImage photo = contact->imageIn(*book);
            if (!photo.isNull())
                smallImages.append({contact, ImageUtil::captureImage_size(photo, QSize(kSmallPictureSide, kSmallPictureSide))});
        }
        QString key;
        if (contact->noName()) {
            key = kNoNameKey;
        } else {
            const QString name = contact->displayName();
            const QVariant stored = cache.value(name);
            // A stored key wins over ruleKey, so a change to the rules does not reach names
            // already in the file. An empty or non-text entry is worked out again and replaced.
            if (stored.typeId() == QMetaType::QString && !stored.toString().isEmpty()) {
                key = stored.toString();
            } else {
                key = ruleKey(name);
                cache.insert(name, key);
                changed = true;
            }
        }
        sectionDics[key].append(contact);
    }

    // The stable sort leaves contacts with equal names in the order they came in.
    for (auto it = sectionDics.begin(); it != sectionDics.end(); ++it)
        std::stable_sort(it->begin(), it->end(), byDisplayName);
    contactKeys = sectionDics.keys();
    std::sort(contactKeys.begin(), contactKeys.end(), codePointLess);
    if (!contactKeys.isEmpty() && contactKeys.first() == kNoNameKey)
        contactKeys.append(contactKeys.takeFirst());

    // Only a newly worked out key causes a write; names that no longer occur stay in the file.
    if (changed) {
        // An unreadable cache is kept aside rather than overwritten.
        if (cacheUnreadable)
            plat::AtomicFile::keepAside(cachePath);
        plat::PropertyList::writeFile(cachePath, cache);
    }
}

void ContactSections::doSearch(const QString& curSearchText)
{
    filteredArray.clear();
    if (curSearchText.isEmpty())
        return;
    // "张 三" (family and given name) is found by "zs", also typed "z s".
    QString typedInitials = curSearchText;
    typedInitials.removeIf([](QChar c) { return c.isSpace(); });
    // Going by contactKeys gives the results in display order, which the hash alone would not.
    for (const QString& key : std::as_const(contactKeys)) {
        for (const ABContactPtr& contact : sectionDics.value(key)) {
            const QString name = contact->displayName();
            // Text made of blanks only leaves no initials to look for, so just the display name is
            // tested then.
            if ((!typedInitials.isEmpty() && ContactData::searchResult_searchText(initialsOf(name), typedInitials))
                || ContactData::searchResult_searchText(name, curSearchText))
                filteredArray.append(contact);
        }
    }
}

void ContactSections::applySmallImages()
{
    for (const auto& [contact, picture] : std::as_const(smallImages)) {
        // Checked again because the contact may have got a picture since the build.
        if (contact->smallImg().isNull())
            contact->setSmallImg(picture);
    }
    smallImages.clear();
}
