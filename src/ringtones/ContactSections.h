#pragma once

#include "contacts/ABContact.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

// The contact picker's data: contacts in sections by the initial letter of
// their names (keys in display order, "#" for nameless contacts last), the
// frequent contacts from the call history, and the search results. The
// section key of each name is remembered in "szm.plist". Builds on any
// thread; a build off the main thread reads photos through its own book.
class ContactSections
{
public:
    static inline const QString kCacheFileName = QStringLiteral("szm.plist");
    static inline const QString kNoNameKey = QStringLiteral("#");

    // Global::getLocalFolder()/szm.plist
    static QString cacheFilePath();
    // The initials text of a name: the pinyin first letter of every character
    // but blanks.
    static QString initialsOf(const QString& name);

    // Builds the sections from contacts; book (null: no pictures) gives the
    // photos of contacts without a small picture.
    void initData(const QList<ABContactPtr>& contacts, const plat::AddressBook* book);
    // Fills filteredArray with the contacts whose initials or display name
    // begin with text, without regard to case.
    void doSearch(const QString& curSearchText);
    // Gives the contacts the small pictures the last build made; main thread.
    void applySmallImages();

    QHash<QString, QList<ABContactPtr>> sectionDics;
    QStringList contactKeys;
    QList<ABContactPtr> frequentContacts;
    QList<ABContactPtr> filteredArray;
    QList<QPair<ABContactPtr, QImage>> smallImages;

private:
    static QString ruleKey(const QString& displayName);
};
