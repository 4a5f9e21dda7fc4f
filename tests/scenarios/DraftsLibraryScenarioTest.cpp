#include "tests/scenarios/WorksAside.h"

#include "crbt/DraftRegistration.h"
#include "crbt/WithdrawalList.h"
#include "ringtones/pages/ContactHomeController.h"

#include <gtest/gtest.h>

using namespace studioscenario;
using test::waitUntil;

namespace {

// How the registration of a draft waiting aside changed at the carrier
// before the user sets the draft on this device.
enum class Change {
    WithdrawnElsewhere, // another device of the user withdrew it
    SetElsewhere,       // another device freed a DIY place and set it there
    LandedInFreePlace,  // withdrawn, and a place freed: uploaded again, it lands in the library
};

const char* nameOf(Change change)
{
    switch (change) {
    case Change::WithdrawnElsewhere: return "withdrawn elsewhere";
    case Change::SetElsewhere: return "set elsewhere";
    case Change::LandedInFreePlace: return "landed in a free place";
    }
    return "";
}

std::string testName(Change change)
{
    switch (change) {
    case Change::WithdrawnElsewhere: return "WithdrawnElsewhere";
    case Change::SetElsewhere: return "SetElsewhere";
    case Change::LandedInFreePlace: return "LandedInFreePlace";
    }
    return "";
}

// The drafts of a full DIY library and the carrier's library, changed by
// another device of the same user (the test's own signed client).
class DraftsAndLibrary : public WorksAside
{
protected:
    static inline const QString kElsewhereCaller = QStringLiteral("13900000077");

    // A full DIY library of five and a saved draft whose work waits aside.
    void draftWaitingAside(const QStringList& serverArgs = {})
    {
        app.setServerArgs(QStringList{QStringLiteral("--diymax"), QStringLiteral("5")} + serverArgs);
        ASSERT_NO_FATAL_FAILURE(start(true));
        held = fillDiyLibrary(5);
        ASSERT_EQ(held.size(), 5);
        InputAlertView* save = workWaitingAside(work);
        ASSERT_NE(save, nullptr);
        app.tap(save->btnDetermine);
        ASSERT_EQ(asideAtServer(), 1);
        registered = work->trkID;
    }

    QJsonObject elsewhere(const QString& command, const test::ServerClient::Args& args)
    {
        return carrier.command(command, args).json();
    }

    void withdrawElsewhere(qint64 ringid)
    {
        const QJsonObject reply = elsewhere(QStringLiteral("del_crbt_setting"),
                                            {{QStringLiteral("ringid"), QString::number(ringid)},
                                             {QStringLiteral("caller"), QStringLiteral("-2")},
                                             {QStringLiteral("issyn"), QStringLiteral("1")}});
        ASSERT_EQ(reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("res")).toInt(), 1);
    }

    // The change made at the carrier; the library tones that stay untouched
    // by it. A work set elsewhere is set for the caller given (none: the default tone).
    void change(Change how, const QString& caller = kElsewhereCaller)
    {
        kept = held;
        if (how != Change::WithdrawnElsewhere) {
            ASSERT_NO_FATAL_FAILURE(withdrawElsewhere(held.first()));
            kept.removeFirst();
        }
        if (how != Change::SetElsewhere) {
            ASSERT_NO_FATAL_FAILURE(withdrawElsewhere(registered));
            return;
        }
        const QJsonObject reply = elsewhere(QStringLiteral("set_user_crbt"),
                                            {{QStringLiteral("caller"), caller},
                                             {QStringLiteral("callername"), QString()},
                                             {QStringLiteral("ringid"), QString::number(registered)},
                                             {QStringLiteral("idtype"), QStringLiteral("2")},
                                             {QStringLiteral("mode"), QStringLiteral("1")},
                                             {QStringLiteral("issyn"), QStringLiteral("1")}});
        ASSERT_EQ(reply.value(QStringLiteral("data")).toObject().value(QStringLiteral("res")).toInt(), 1);
        ASSERT_EQ(asideAtServer(), 0);
    }

    // The program holds the list it read before the change: 草稿箱 opens on
    // it without reading the carrier's list again, as after any earlier read.
    void listReadBeforeTheChange()
    {
        ASSERT_TRUE(settled([] { return !CRBTManager::instance()->registeredOperation(CRBTManager::kOperGetColorRingList); }));
        ASSERT_TRUE(app.waitForNoLoading());
        CRBTManager::instance()->setColorRingListDirty(false);
    }

    // The identifiers of the works waiting aside at the carrier.
    QList<qint64> asideIds()
    {
        const auto db = plat::SqlDatabase::open(app.server().dataDir() + QStringLiteral("/catalogue.sqlite"));
        QList<QVariantMap> rows;
        EXPECT_TRUE(db && db->exec(QStringLiteral("SELECT u.ringid AS id FROM carrier_aside a JOIN user_crbt u ON u.id = a.row_id"),
                                   {}, &rows));
        QList<qint64> ids;
        for (const QVariantMap& row : rows)
            ids << row.value(QStringLiteral("id")).toLongLong();
        return ids;
    }

    // The registrations the user's drafts carry.
    static QList<qint64> draftRegistrations()
    {
        QList<qint64> ids;
        for (const TrackInfoPtr& d : LocalRecordManager::getDIYListWithType(3))
            if (d->isPersonalCRBT)
                ids << d->trkID;
        return ids;
    }

    // The draft's row opened in 草稿箱 and its strip's setting tapped: for
    // the default tone its question answered 是, for a contact the picker's
    // first contact chosen and its question answered 是.
    void setFromDrafts(bool forContact)
    {
        ASSERT_NO_FATAL_FAILURE(askFromDrafts(forContact));
        app.tap(steps::topAlert()->btnDetermine);
    }

    // The same up to the question on screen.
    void askFromDrafts(bool forContact)
    {
        ColorRingLocalMgrController* local = draftsTab();
        ASSERT_NE(local, nullptr);
        const int row = rowOf(local, work);
        ASSERT_GE(row, 0) << "the draft is listed";
        // A row left open shows its strip still.
        if (local->selectedRow != row)
            app.tapRow(local->baseTableView, row, 12);
        auto* cell = dynamic_cast<UCColorRingRemoteCell*>(local->baseTableView->cellForRowAtIndexPath({0, row}));
        ASSERT_NE(cell, nullptr);
        plat::Button* button = forContact ? cell->btnChangeContact : cell->btnChangeDefault;
        ASSERT_TRUE(settled([&] { return button->isVisible() && underFinger(button); }));
        app.tap(button);
        if (!forContact) {
            ASSERT_TRUE(settled([] {
                NormAlertView* a = steps::topAlert();
                return a && a->tag() == SetAsActions::kTagDefault;
            }));
            return;
        }
        ASSERT_NO_FATAL_FAILURE(askInPicker());
    }

    // The contact picker on top: its first contact chosen, 完成; its question on screen.
    void askInPicker()
    {
        ASSERT_TRUE(settled([&] { return onTop("ContactHomeController"); })) << topAlertText();
        ContactHomeController* picker = contactPicker();
        ASSERT_NE(picker, nullptr);
        // Nothing of the way there (a dialog, a lock) covers the list any more.
        ASSERT_TRUE(settled([&] { return underFinger(picker->tableBody); }));
        contact = ContactData::contactsArray().value(0);
        ASSERT_TRUE(contact);
        steps::tapContact(picker, contact);
        app.tap(picker->btnDone);
        // The question may wait behind a notice still on screen.
        ASSERT_TRUE(settled([] { return steps::topAlert() != nullptr; }));
    }

    bool onTop(const char* page) { return app.topPage() && app.topPage()->metaObject()->className() == QByteArray(page); }

    // Where the setting went: the notify page, a replace page (other than
    // the one left), a question or an alert (its text).
    std::string outcome(const char* left = "")
    {
        std::string seen;
        settled([&] {
            if (NormAlertView* a = steps::topAlert())
                seen = "alert: " + a->lblMsg->text().toStdString();
            else if (!onTop(left)
                     && (onTop("NotificationViewController") || onTop("CRBTReplaceController")
                         || onTop("CRBTSettingAfterDeletedController")))
                seen = app.topPage()->metaObject()->className();
            return !seen.empty();
        });
        return seen;
    }

    // The callers the carrier's library holds for the tone, one by one; none
    // when it is not in the library (waiting aside counts as not).
    std::optional<QStringList> libraryCallers(qint64 ringid)
    {
        const QMap<qint64, QString> tones = serverDiyTones();
        if (!tones.contains(ringid))
            return std::nullopt;
        return tones.value(ringid).split(u',', Qt::SkipEmptyParts);
    }

    QStringList contactNumbers() const { return ContactData::getAllPhoneNumbersWithContact(contact); }

    TrackInfoPtr work;
    qint64 registered = 0;
    QList<qint64> held;
    QList<qint64> kept;
    ABContactPtr contact;
};

struct SettingCase
{
    Change change;
    bool forContact;
};

class DraftSetting : public DraftsAndLibrary, public ::testing::WithParamInterface<SettingCase>
{
};

// Set from 草稿箱 after its registration changed at the carrier: the library
// loses only the tone the user chose to replace, the draft's work is set as
// chosen, and nothing waits aside that no draft carries.
TEST_P(DraftSetting, TheLibraryKeepsWhatTheUserDidNotReplace)
{
    const SettingCase c = GetParam();
    SCOPED_TRACE(std::string(nameOf(c.change)) + (c.forContact ? ", contact" : ", default"));
    ASSERT_NO_FATAL_FAILURE(draftWaitingAside());
    ASSERT_NO_FATAL_FAILURE(change(c.change));
    ASSERT_NO_FATAL_FAILURE(listReadBeforeTheChange());
    const int uploads = app.commandCount(QStringLiteral("upload_userring"));
    const int deletions = app.commandCount(QStringLiteral("del_crbt_setting"));

    ASSERT_NO_FATAL_FAILURE(setFromDrafts(c.forContact));
    std::string seen = outcome();
    qint64 replaced = 0;
    if (c.change == Change::WithdrawnElsewhere) {
        // Uploaded again, the work waits aside in the full library: the user picks the tone it replaces.
        ASSERT_EQ(seen, c.forContact ? "CRBTSettingAfterDeletedController" : "CRBTReplaceController");
        auto* page = qobject_cast<CRBTReplaceController*>(app.topPage());
        const TrackInfoPtr pick = page->trackAt(2);
        ASSERT_TRUE(pick);
        replaced = pick->trkID;
        ASSERT_NE(replaced, work->trkID) << "the work replaces no tone of its own";
        ASSERT_NO_FATAL_FAILURE(replaceRow(page, 2));
        seen = outcome(page->metaObject()->className());
        kept.removeAll(replaced);
    }
    ASSERT_EQ(seen, "NotificationViewController");
    ASSERT_TRUE(app.waitForNoLoading());

    const bool uploadedAgain = c.change != Change::SetElsewhere;
    EXPECT_EQ(app.commandCount(QStringLiteral("upload_userring")), uploads + (uploadedAgain ? 1 : 0));
    EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), deletions + (replaced ? 1 : 0))
        << "the app deletes only the tone the user chose";
    const qint64 workId = uploadedAgain ? work->trkID : registered;
    if (uploadedAgain) {
        EXPECT_NE(workId, registered);
    }
    QList<qint64> expected = kept;
    expected << workId;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(serverDiyTones().keys(), expected);
    const std::optional<QStringList> callers = libraryCallers(workId);
    ASSERT_TRUE(callers);
    if (c.forContact) {
        ASSERT_FALSE(contactNumbers().isEmpty());
        for (const QString& number : contactNumbers())
            EXPECT_TRUE(callers->contains(number)) << callers->join(u',').toStdString();
    } else {
        EXPECT_TRUE(callers->contains(QStringLiteral("0"))) << callers->join(u',').toStdString();
    }
    for (const qint64 id : asideIds())
        EXPECT_TRUE(draftRegistrations().contains(id)) << id << " waits aside for no draft";
    EXPECT_EQ(rowOf(draftsTab(), work), -1) << "the set work left 草稿箱";
}

INSTANTIATE_TEST_SUITE_P(Changes, DraftSetting,
                         ::testing::Values(SettingCase{Change::WithdrawnElsewhere, false},
                                           SettingCase{Change::WithdrawnElsewhere, true},
                                           SettingCase{Change::SetElsewhere, false},
                                           SettingCase{Change::SetElsewhere, true},
                                           SettingCase{Change::LandedInFreePlace, false},
                                           SettingCase{Change::LandedInFreePlace, true}),
                         [](const ::testing::TestParamInfo<SettingCase>& info) {
                             return testName(info.param.change)
                                    + (info.param.forContact ? "ForAContact" : "AsTheDefault");
                         });

struct DeletionCase
{
    Change change;
};

class DraftDeletion : public DraftsAndLibrary, public ::testing::WithParamInterface<DeletionCase>
{
};

// 删除 of a draft whose registration no longer waits aside sends nothing:
// the library keeps every tone, the work set elsewhere included.
TEST_P(DraftDeletion, DeletingADraftTakesNothingOfTheLibrary)
{
    const DeletionCase c = GetParam();
    SCOPED_TRACE(nameOf(c.change));
    ASSERT_NO_FATAL_FAILURE(draftWaitingAside());
    ASSERT_NO_FATAL_FAILURE(change(c.change));
    ASSERT_NO_FATAL_FAILURE(listReadBeforeTheChange());
    QList<qint64> expected = kept;
    if (c.change == Change::SetElsewhere)
        expected << registered;
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(serverDiyTones().keys(), expected);
    const int deletions = app.commandCount(QStringLiteral("del_crbt_setting"));

    ASSERT_TRUE(deleteDraft(work));
    EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), deletions);
    EXPECT_EQ(serverDiyTones().keys(), expected);
    EXPECT_TRUE(asideIds().isEmpty());
    EXPECT_EQ(LocalRecordManager::getDIYTrkWithId(work->trkRecordID), nullptr);
    EXPECT_FALSE(QFile::exists(work->targetFilePath));
}

INSTANTIATE_TEST_SUITE_P(Changes, DraftDeletion,
                         ::testing::Values(DeletionCase{Change::WithdrawnElsewhere}, DeletionCase{Change::SetElsewhere}),
                         [](const ::testing::TestParamInfo<DeletionCase>& info) {
                             return testName(info.param.change);
                         });

struct ReplaceCase
{
    const char* name;
    bool forContact;
    bool elsewhereForACaller; // false: the other client sets it as its default tone
};

class SetElsewhereWhileReplacing : public DraftsAndLibrary, public ::testing::WithParamInterface<ReplaceCase>
{
};

// The draft's replace page is open when another client of the user frees a
// place and sets the same work (as its own replace page does): here the row
// confirmed sets the work by its identifier and deletes nothing. The library
// loses only the tone the other client gave up.
TEST_P(SetElsewhereWhileReplacing, TheWorkIsSetAndNoToneIsDeletedForIt)
{
    const ReplaceCase c = GetParam();
    const QString elsewhere = c.elsewhereForACaller ? kElsewhereCaller : QString();
    ASSERT_NO_FATAL_FAILURE(draftWaitingAside());
    ASSERT_NO_FATAL_FAILURE(listReadBeforeTheChange());
    const int uploads = app.commandCount(QStringLiteral("upload_userring"));
    ASSERT_NO_FATAL_FAILURE(setFromDrafts(c.forContact));
    ASSERT_EQ(outcome(), c.forContact ? "CRBTSettingAfterDeletedController" : "CRBTReplaceController");
    auto* page = qobject_cast<CRBTReplaceController*>(app.topPage());
    ASSERT_NE(page, nullptr);

    ASSERT_NO_FATAL_FAILURE(change(Change::SetElsewhere, elsewhere));
    const int deletions = app.commandCount(QStringLiteral("del_crbt_setting"));
    ASSERT_NO_FATAL_FAILURE(replaceRow(page, 2));
    ASSERT_EQ(outcome(page->metaObject()->className()), "NotificationViewController");
    ASSERT_TRUE(app.waitForNoLoading());

    EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), deletions) << "no tone deleted for a work the library holds";
    QList<qint64> expected = kept;
    expected << registered;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(serverDiyTones().keys(), expected);
    const std::optional<QStringList> callers = libraryCallers(registered);
    ASSERT_TRUE(callers);
    EXPECT_TRUE(callers->contains(elsewhere.isEmpty() ? QStringLiteral("0") : elsewhere))
        << callers->join(u',').toStdString();
    const QStringList mine = c.forContact ? contactNumbers() : QStringList{QStringLiteral("0")};
    ASSERT_FALSE(mine.isEmpty());
    for (const QString& number : mine)
        EXPECT_TRUE(callers->contains(number)) << callers->join(u',').toStdString();
    EXPECT_EQ(app.commandCount(QStringLiteral("upload_userring")), uploads) << "no second upload";
    EXPECT_EQ(rowOf(draftsTab(), work), -1) << "the set work left 草稿箱";
}

INSTANTIATE_TEST_SUITE_P(Clients, SetElsewhereWhileReplacing,
                         ::testing::Values(ReplaceCase{"DefaultSetForACallerElsewhere", false, true},
                                           ReplaceCase{"ContactSetForACallerElsewhere", true, true},
                                           ReplaceCase{"BothClientsSetTheDefault", false, false}),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

class PickerOverWithdrawal : public DraftsAndLibrary, public ::testing::WithParamInterface<bool>
{
};

// The draft's registration is withdrawn elsewhere while the contact picker
// is open: its 是 tells the registration is gone and leaves the picker, with
// nothing deleted; set again from 草稿箱, the draft is uploaded again and set.
TEST_P(PickerOverWithdrawal, TheUserIsToldAndTheDraftIsSetWhenChosenAgain)
{
    const bool room = GetParam();
    ASSERT_NO_FATAL_FAILURE(draftWaitingAside());
    kept = held;
    if (room) {
        ASSERT_NO_FATAL_FAILURE(withdrawElsewhere(held.first()));
        kept.removeFirst();
    }
    ASSERT_NO_FATAL_FAILURE(listReadBeforeTheChange());
    ColorRingLocalMgrController* local = draftsTab();
    ASSERT_NE(local, nullptr);
    const int row = rowOf(local, work);
    ASSERT_GE(row, 0);
    app.tapRow(local->baseTableView, row, 12);
    auto* cell = dynamic_cast<UCColorRingRemoteCell*>(local->baseTableView->cellForRowAtIndexPath({0, row}));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(settled([&] { return cell->btnChangeContact->isVisible() && underFinger(cell->btnChangeContact); }));
    app.tap(cell->btnChangeContact);
    ASSERT_TRUE(settled([&] { return onTop("ContactHomeController"); })) << topAlertText();
    ContactHomeController* picker = contactPicker();
    ASSERT_NE(picker, nullptr);

    ASSERT_NO_FATAL_FAILURE(withdrawElsewhere(registered));
    const int deletions = app.commandCount(QStringLiteral("del_crbt_setting"));
    ASSERT_TRUE(settled([&] { return underFinger(picker->tableBody); }));
    contact = ContactData::contactsArray().value(0);
    ASSERT_TRUE(contact);
    steps::tapContact(picker, contact);
    app.tap(picker->btnDone);
    ASSERT_TRUE(settled([] { return steps::topAlert() != nullptr; }));
    app.tap(steps::topAlert()->btnDetermine);
    ASSERT_EQ(outcome(), "alert: " + DraftRegistration::kGoneMessage.toStdString());
    EXPECT_TRUE(settled([&] { return !app.hub()->isControllerExist(QStringLiteral("ContactHomeController")); }))
        << "the picker is left";
    ASSERT_NE(steps::topAlert(), nullptr);
    app.tap(steps::topAlert()->btnOnly);
    EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), deletions);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(serverDiyTones().keys(), kept) << "nothing deleted";

    // Chosen again from 草稿箱: uploaded again, then set for the contact.
    const int uploads = app.commandCount(QStringLiteral("upload_userring"));
    ASSERT_NO_FATAL_FAILURE(setFromDrafts(true));
    std::string seen = outcome();
    QList<qint64> expected = kept;
    if (!room) {
        ASSERT_EQ(seen, "CRBTSettingAfterDeletedController");
        auto* page = qobject_cast<CRBTReplaceController*>(app.topPage());
        const TrackInfoPtr pick = page->trackAt(2);
        ASSERT_TRUE(pick);
        expected.removeAll(pick->trkID);
        ASSERT_NO_FATAL_FAILURE(replaceRow(page, 2));
        seen = outcome(page->metaObject()->className());
    }
    ASSERT_EQ(seen, "NotificationViewController");
    ASSERT_TRUE(app.waitForNoLoading());
    EXPECT_EQ(app.commandCount(QStringLiteral("upload_userring")), uploads + 1);
    ASSERT_NE(work->trkID, registered);
    expected << work->trkID;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(serverDiyTones().keys(), expected);
    const std::optional<QStringList> callers = libraryCallers(work->trkID);
    ASSERT_TRUE(callers);
    for (const QString& number : contactNumbers())
        EXPECT_TRUE(callers->contains(number)) << callers->join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Library, PickerOverWithdrawal, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WithRoom" : "Full");
                         });

// A step the user confirmed under 彩铃管理, its first request held at the
// server; a link's studio comes over it and records when the reply comes.
enum class Confirmed {
    // 草稿箱 → the draft → 联系人彩铃 → a contact → 完成 → 是: the draft's
    // carrier check (`get_crbt_list`), the registration withdrawn elsewhere
    // while the picker was open.
    PickerCheckWithdrawn,
    // The same, the registration still aside: the full library asks which
    // tone to give up.
    PickerCheckAside,
    // The same, the registration set elsewhere meanwhile: in the library.
    PickerCheckInLibrary,
    // The same, the DIY tab's studio holding no work since (its background
    // picker opened): the link leaves the draft's picker under its studio.
    PickerCheckInLibraryStudioEmptied,
    // The picker's setting led to the set-after-delete page; its row's 是
    // asks the carrier again, the registration withdrawn elsewhere meanwhile.
    AfterDeleteCheckWithdrawn,
    // 彩铃管理 → a work of the library → 联系人彩铃 → a contact → 完成 → 是:
    // its setting (`set_user_crbt`).
    WorkForAContact,
    // 草稿箱 → the draft → 设为默认彩铃 → 是, a place freed elsewhere: the
    // list read before the setting (`get_crbt_list`).
    DraftAsDefault,
};

struct ConfirmedCase
{
    const char* name;
    Confirmed confirmed;
};

void PrintTo(const ConfirmedCase& row, std::ostream* os)
{
    *os << row.name;
}

class ConfirmedSteps : public DraftsAndLibrary
{
protected:
    void TearDown() override
    {
        if (!heldCommand.isEmpty())
            app.server().release(heldCommand);
        DraftsAndLibrary::TearDown();
    }

    void holdAtServer(const QString& command)
    {
        ASSERT_TRUE(app.server().hold(command));
        heldCommand = command;
    }

    TrackInfoPtr draft() const { return LocalRecordManager::getDIYTrkWithId(work->trkRecordID); }

    // The DIY tab's background picker opened and left: the studio starts anew, holding no work.
    void emptyTheStudio()
    {
        PageRingDIY* s = openDiyTab();
        ASSERT_NE(s, nullptr);
        app.tap(s->btnSelMusic);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("SelMusicViewController")));
        app.tap(s->musicPicker()->btnBack);
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("QzMenuController")));
        ASSERT_FALSE(s->_curSelTrk);
    }

    // The row's step brought to its question, its first request held, 是.
    void confirm(Confirmed c)
    {
        switch (c) {
        case Confirmed::PickerCheckWithdrawn:
        case Confirmed::PickerCheckAside:
        case Confirmed::PickerCheckInLibrary:
        case Confirmed::PickerCheckInLibraryStudioEmptied:
            if (c == Confirmed::PickerCheckInLibraryStudioEmptied) {
                ASSERT_NO_FATAL_FAILURE(emptyTheStudio());
            }
            ASSERT_NO_FATAL_FAILURE(askFromDrafts(true));
            if (c == Confirmed::PickerCheckWithdrawn) {
                ASSERT_NO_FATAL_FAILURE(withdrawElsewhere(registered));
            } else if (c != Confirmed::PickerCheckAside) {
                ASSERT_NO_FATAL_FAILURE(change(Change::SetElsewhere));
            }
            holdAtServer(QStringLiteral("get_crbt_list"));
            break;
        case Confirmed::AfterDeleteCheckWithdrawn: {
            ASSERT_NO_FATAL_FAILURE(setFromDrafts(true));
            ASSERT_EQ(outcome(), "CRBTSettingAfterDeletedController");
            ASSERT_TRUE(app.waitForNoLoading());
            auto* page = qobject_cast<CRBTReplaceController*>(app.topPage());
            ASSERT_NE(askToReplaceRow(page, 2), nullptr);
            ASSERT_NO_FATAL_FAILURE(withdrawElsewhere(registered));
            holdAtServer(QStringLiteral("get_crbt_list"));
            break;
        }
        case Confirmed::WorkForAContact: {
            app.hub()->gotoColorRingMgrView();
            ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ColorRingMainMgrController")));
            auto* manager = qobject_cast<ColorRingMainMgrController*>(app.topPage());
            ColorRingRemoteMgrController* online = manager->remoteCtrl;
            app.tap(manager->btnRemoteMgr);
            ASSERT_TRUE(settled([&] { return !online->listLoading && !online->_listData.isEmpty(); }));
            ASSERT_TRUE(app.waitForNoLoading());
            int row = -1;
            for (int r = 0; r < online->_listData.size(); ++r)
                if (const TrackInfoPtr t = online->trackAt(r); t && t->trkID == held.first())
                    row = r;
            ASSERT_GE(row, 0) << "the work is listed";
            settingFor = held.first();
            app.tapRow(online->baseTableView, row, 12);
            auto* cell = dynamic_cast<UCColorRingRemoteCell*>(online->baseTableView->cellForRowAtIndexPath({0, row}));
            ASSERT_NE(cell, nullptr);
            ASSERT_TRUE(settled([&] { return cell->btnChangeContact->isVisible() && underFinger(cell->btnChangeContact); }));
            app.tap(cell->btnChangeContact);
            ASSERT_NO_FATAL_FAILURE(askInPicker());
            holdAtServer(QStringLiteral("set_user_crbt"));
            break;
        }
        case Confirmed::DraftAsDefault:
            ASSERT_NO_FATAL_FAILURE(withdrawElsewhere(held.first()));
            ASSERT_NO_FATAL_FAILURE(askFromDrafts(false));
            holdAtServer(QStringLiteral("get_crbt_list"));
            break;
        }
        app.tap(steps::topAlert()->btnDetermine);
        ASSERT_TRUE(waitUntil([&] { return app.server().held(heldCommand) == 1; }, 30000)) << topAlertText();
    }

    QString heldCommand;
    qint64 settingFor = 0;
};

class ConfirmedUnderLink : public ConfirmedSteps, public ::testing::WithParamInterface<ConfirmedCase>
{
};

// The studio stays on top and its take goes on; the step finishes for its
// own flow under the studio: a setting the user confirmed is made, a
// registration gone is marked for a new upload and its pages leave from
// under the studio, a tone to give up is asked for by nothing over it.
TEST_P(ConfirmedUnderLink, ItsFlowFinishesUnderTheStudioAndTheTakeGoesOn)
{
    const Confirmed c = GetParam().confirmed;
    ASSERT_NO_FATAL_FAILURE(draftWaitingAside({QStringLiteral("--test-control")}));
    ASSERT_NO_FATAL_FAILURE(listReadBeforeTheChange());
    ASSERT_NO_FATAL_FAILURE(confirm(c));
    // What this device sends from now on (a held request is logged once answered).
    const int deletions = app.commandCount(QStringLiteral("del_crbt_setting"));
    const int settings = app.commandCount(QStringLiteral("set_user_crbt"));
    const int fileLists = app.commandCount(QStringLiteral("get_fileurllist"));

    PageRingDIY* s = openLinkStudio(kLink);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(app.server().held(heldCommand), 1) << "the reply is still to come";
    // The studio's own notice (its background imported) has had its time.
    ASSERT_TRUE(settled([] { return PageBase::loadingCount() == 0; }));
    app.tap(s->btnBottomLeft);
    app.advance(100);
    ASSERT_TRUE(s->isRecording());
    app.advance(1000);
    ASSERT_TRUE(app.server().release(std::exchange(heldCommand, QString())));
    const auto settingDone = [&] {
        return app.commandCount(QStringLiteral("set_user_crbt")) > settings
               && !CRBTManager::instance()->registeredOperation(CRBTManager::kOperSetting);
    };
    const auto finished = [&] {
        switch (c) {
        case Confirmed::PickerCheckWithdrawn:
        case Confirmed::AfterDeleteCheckWithdrawn: return draft() && !draft()->isPersonalCRBT;
        case Confirmed::PickerCheckAside: return app.commandCount(QStringLiteral("get_fileurllist")) > fileLists;
        case Confirmed::PickerCheckInLibrary:
        case Confirmed::PickerCheckInLibraryStudioEmptied:
        case Confirmed::WorkForAContact:
        case Confirmed::DraftAsDefault: return settingDone();
        }
        return false;
    };
    // The step's notices shown over the studio meanwhile (a request's own
    // spinner, "正在获取数据...", aside).
    QStringList notices;
    const auto advance = [&] {
        app.advance(100);
        const QString text = PageBase::loadingLabel() ? PageBase::loadingLabel()->text() : QString();
        if (PageBase::loadingToast() && PageBase::loadingToast()->isVisible() && text != QStringLiteral("正在获取数据...")
            && !notices.contains(text))
            notices << text;
    };
    ASSERT_TRUE(waitUntil([&] {
        advance();
        return finished() || app.topPage() != s;
    }, 30000)) << "the step's answer is acted on";
    for (int ms = 0; ms < 2000; ms += 100)
        advance();

    EXPECT_EQ(app.topPage(), s) << (app.topPage() ? app.topPage()->metaObject()->className() : "no page");
    EXPECT_TRUE(s->isRecording()) << "the take goes on";
    EXPECT_EQ(s->btnSelMusic->title(), QStringLiteral("Link2")) << "the studio is still the link's";
    EXPECT_TRUE(VJDialog::dialogStack().isEmpty()) << topAlertText();
    EXPECT_TRUE(steps::sheetEntries().isEmpty());
    EXPECT_EQ(notices, QStringList{}) << "no notice of the step over the studio";
    EXPECT_TRUE(finished()) << "the step's flow went on under the studio";
    EXPECT_FALSE(app.hub()->isControllerExist(QStringLiteral("CRBTSettingAfterDeletedController")))
        << "no tone to give up is asked for over the studio, and none is left to ask";
    EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), deletions) << "nothing deleted";

    switch (c) {
    case Confirmed::PickerCheckWithdrawn:
    case Confirmed::AfterDeleteCheckWithdrawn:
        EXPECT_FALSE(app.hub()->isControllerExist(QStringLiteral("ContactHomeController")))
            << "the setting's pages left from under the studio";
        EXPECT_TRUE(app.hub()->isControllerExist(QStringLiteral("ColorRingMainMgrController")));
        EXPECT_EQ(app.commandCount(QStringLiteral("set_user_crbt")), settings);
        break;
    case Confirmed::PickerCheckAside:
        // Nothing set, nothing given up: the work still waits aside for its draft.
        EXPECT_EQ(app.commandCount(QStringLiteral("set_user_crbt")), settings);
        EXPECT_EQ(asideIds(), QList<qint64>{registered});
        ASSERT_TRUE(draft());
        EXPECT_TRUE(draft()->isPersonalCRBT);
        break;
    case Confirmed::PickerCheckInLibrary:
    case Confirmed::PickerCheckInLibraryStudioEmptied:
    case Confirmed::WorkForAContact: {
        const std::optional<QStringList> callers = libraryCallers(c == Confirmed::WorkForAContact ? settingFor : registered);
        ASSERT_TRUE(callers);
        ASSERT_FALSE(contactNumbers().isEmpty());
        for (const QString& number : contactNumbers())
            EXPECT_TRUE(callers->contains(number)) << callers->join(u',').toStdString();
        EXPECT_EQ(app.commandCount(QStringLiteral("set_user_crbt")), settings + 1);
        // Set, the picker shows no contact chosen to set again: it went back from under the studio.
        EXPECT_FALSE(app.hub()->isControllerExist(QStringLiteral("ContactHomeController")));
        break;
    }
    case Confirmed::DraftAsDefault: {
        const std::optional<QStringList> callers = libraryCallers(registered);
        ASSERT_TRUE(callers) << "the setting the user confirmed is sent";
        EXPECT_TRUE(callers->contains(QStringLiteral("0"))) << callers->join(u',').toStdString();
        break;
    }
    }

    app.tap(s->btnStop);
    EXPECT_EQ(s->recordTracks.size(), 1) << "the take kept";
}

INSTANTIATE_TEST_SUITE_P(Steps, ConfirmedUnderLink,
                         ::testing::Values(ConfirmedCase{"pickerCheckWithdrawn", Confirmed::PickerCheckWithdrawn},
                                           ConfirmedCase{"pickerCheckAside", Confirmed::PickerCheckAside},
                                           ConfirmedCase{"pickerCheckInLibrary", Confirmed::PickerCheckInLibrary},
                                           ConfirmedCase{"pickerCheckInLibraryStudioEmptied",
                                                         Confirmed::PickerCheckInLibraryStudioEmptied},
                                           ConfirmedCase{"afterDeleteCheckWithdrawn", Confirmed::AfterDeleteCheckWithdrawn},
                                           ConfirmedCase{"workForAContact", Confirmed::WorkForAContact},
                                           ConfirmedCase{"draftAsDefault", Confirmed::DraftAsDefault}),
                         [](const ::testing::TestParamInfo<ConfirmedCase>& info) { return std::string(info.param.name); });

class SettingsListRead : public ConfirmedSteps, public ::testing::WithParamInterface<bool>
{
protected:
    static bool loadingShown() { return PageBase::loadingToast() && PageBase::loadingToast()->isVisible(); }
    static QString loadingText() { return PageBase::loadingLabel() ? PageBase::loadingLabel()->text() : QString(); }
};

// The list read a setting sends once the carrier took it belongs to the
// page that asked for the setting: its notice shows over that page, and
// nothing of it over a link's studio that came meanwhile. The setting is the
// draft's, for a contact, sent once the draft's check found it in the library.
TEST_P(SettingsListRead, ItsNoticeShowsOnlyOverThePageThatAskedForTheSetting)
{
    const bool underLink = GetParam();
    ASSERT_NO_FATAL_FAILURE(draftWaitingAside({QStringLiteral("--test-control")}));
    ASSERT_NO_FATAL_FAILURE(listReadBeforeTheChange());
    ASSERT_NO_FATAL_FAILURE(confirm(Confirmed::PickerCheckInLibrary));
    plat::ViewController* asker = app.topPage();
    PageRingDIY* s = nullptr;
    if (underLink) {
        s = openLinkStudio(kLink);
        ASSERT_NE(s, nullptr);
        // The studio's own notice (its background imported) has had its time.
        ASSERT_TRUE(settled([] { return PageBase::loadingCount() == 0; }));
    }
    const QString setting = QStringLiteral("set_user_crbt");
    const QString listRead = std::exchange(heldCommand, QString());
    holdAtServer(setting);
    ASSERT_TRUE(app.server().release(listRead));
    ASSERT_TRUE(waitUntil([&] { return app.server().held(setting) == 1; }, 30000)) << "the draft's setting";
    holdAtServer(listRead);
    ASSERT_TRUE(app.server().release(setting));
    ASSERT_TRUE(waitUntil([&] { return app.server().held(listRead) == 1; }, 30000)) << "the setting's list read";
    app.advance(100);
    app.advance(100);

    EXPECT_EQ(app.topPage(), underLink ? s : asker);
    if (underLink) {
        EXPECT_FALSE(loadingShown()) << loadingText().toStdString();
    } else {
        EXPECT_TRUE(loadingShown());
        EXPECT_EQ(loadingText(), QStringLiteral("正在获取数据..."));
    }
    ASSERT_TRUE(app.server().release(std::exchange(heldCommand, QString())));
    ASSERT_TRUE(settled([] { return !CRBTManager::instance()->registeredOperation(CRBTManager::kOperSetting); }));
    EXPECT_TRUE(settled([] { return PageBase::loadingCount() == 0; })) << "no notice of the read is left up";
    if (underLink) {
        EXPECT_EQ(app.topPage(), s);
        EXPECT_FALSE(loadingShown()) << loadingText().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, SettingsListRead, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "UnderALinksStudio" : "OnTop");
                         });

// A draft set elsewhere leaves 草稿箱 whenever 草稿箱 shows: after a pull
// on 彩铃管理 that brings the work, it is listed there only.
TEST_F(DraftsAndLibrary, ADraftTheLibraryHoldsIsListedInTheManagerOnly)
{
    ASSERT_NO_FATAL_FAILURE(draftWaitingAside());
    ASSERT_NO_FATAL_FAILURE(listReadBeforeTheChange());
    ASSERT_NO_FATAL_FAILURE(change(Change::SetElsewhere));
    app.hub()->gotoColorRingMgrView();
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ColorRingMainMgrController")));
    auto* manager = qobject_cast<ColorRingMainMgrController*>(app.topPage());
    ColorRingRemoteMgrController* online = manager->remoteCtrl;
    app.tap(manager->btnRemoteMgr);
    online->tugRefreshTableHeaderDidTriggerRefresh(online->refreshHeader());
    ASSERT_TRUE(waitUntil([&] { return !online->_reloading_h; }, 20000));
    ASSERT_TRUE(settled([&] { return idsOf(StudioScenario::rows(online)).contains(registered); }));

    app.tap(manager->btnLocalMgr);
    EXPECT_EQ(rowOf(manager->localCtrl, work), -1) << "listed in 彩铃管理 only";
    EXPECT_EQ(LocalRecordManager::getDIYTrkWithId(work->trkRecordID), nullptr);
    QList<qint64> expected = kept;
    expected << registered;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(serverDiyTones().keys(), expected) << "nothing of the library goes with it";
}

// While the carrier has not answered a draft's withdrawal, only the draft's
// row waits: the window stays usable, the page may go, and the withdrawal
// still ends for the draft.
TEST_F(DraftsAndLibrary, AWithdrawalWaitingForTheCarrierHoldsOnlyItsRow)
{
    ASSERT_NO_FATAL_FAILURE(draftWaitingAside({QStringLiteral("--test-control")}));
    ASSERT_NO_FATAL_FAILURE(listReadBeforeTheChange());
    ColorRingLocalMgrController* local = draftsTab();
    ASSERT_NE(local, nullptr);
    const int row = rowOf(local, work);
    ASSERT_GE(row, 0);
    const QString withdrawal = QStringLiteral("del_crbt_setting");
    ASSERT_TRUE(app.server().hold(withdrawal));
    ASSERT_TRUE(app.swipeDelete(local->baseTableView, row));
    NormAlertView* ask = steps::topAlert();
    ASSERT_TRUE(ask && ask->tag() == ColorRingLocalMgrController::kTagDelete);
    app.tap(ask->btnDetermine);
    ASSERT_TRUE(waitUntil([&] { return app.server().held(withdrawal) == 1; }, 20000));

    EXPECT_TRUE(local->isBeingDeleted(work));
    auto* cell = dynamic_cast<UCColorRingRemoteCell*>(local->baseTableView->cellForRowAtIndexPath({0, row}));
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->isUserInteractionEnabled()) << "the draft's row waits";
    EXPECT_FALSE(PageBase::lockOverlay() && PageBase::lockOverlay()->isVisible()) << "the window is not locked";
    test::renderToPng(app.window(), QStringLiteral("crbt-drafts-withdrawal-waiting"));
    // The user goes on elsewhere: Back leaves the management page.
    app.tap(qobject_cast<PageBase*>(app.topPage())->btnBack);
    ASSERT_TRUE(waitUntil([&] { return !onTop("ColorRingMainMgrController"); }));

    ASSERT_TRUE(app.server().release(withdrawal));
    EXPECT_TRUE(waitUntil([&] { return LocalRecordManager::getDIYTrkWithId(work->trkRecordID) == nullptr; }, 20000))
        << "the withdrawn draft goes";
    EXPECT_EQ(asideAtServer(), 0);
    EXPECT_FALSE(QFile::exists(work->targetFilePath));
}

// A draft that carries a registration of the device's first user is left
// to that user: a second user signed in on the device is not offered it to
// delete, and the first finds it back with its registration still aside.
TEST_F(DraftsAndLibrary, ASecondUserOfTheDeviceLeavesTheFirstUsersDraftAlone)
{
    // Openings of the carrier's functions take effect at once.
    ASSERT_NO_FATAL_FAILURE(draftWaitingAside({QStringLiteral("--open-result"), QStringLiteral("1")}));
    const int first = Global::getCurrentPUID();
    ASSERT_NE(first, 0);
    ASSERT_GE(rowOf(draftsTab(), work), 0);

    // A second user of this device, number verified, its functions open.
    const QString secondToken = QStringLiteral("3c9e51d7a0b24f86e1d3c5a7b9f02e4d6c8a1b3d5f7e9a0c2e4b6d8f1a3c5e79");
    test::ServerClient second{app.server()};
    second.usercode = Global::getDeviceIdentifier();
    const QString number = QStringLiteral("13900005678");
    ASSERT_TRUE(second.bindNumber(number, test::AppScenario::pushTokenText(secondToken)));
    for (const char* type : {"1", "2"})
        ASSERT_EQ(data(second.command(QStringLiteral("open_crbt"), {{QStringLiteral("type"), QString::fromLatin1(type)},
                                                                    {QStringLiteral("pwd"), QStringLiteral("1")},
                                                                    {QStringLiteral("userphone"), number}}))
                      .value(QStringLiteral("res")).toInt(),
                  1);
    const auto signedIn = [](qint64 uid) {
        return Global::isLogined() && Global::getCurrentPUID() == uid && Global::getUserInfo()
               && Global::getUserInfo()->spinfo();
    };
    app.setPushToken(secondToken);
    ASSERT_TRUE(app.relaunch());
    ASSERT_TRUE(settled([&] { return signedIn(second.uid); }));
    ASSERT_TRUE(app.waitForNoLoading());
    EXPECT_EQ(rowOf(draftsTab(), work), -1) << "not the second user's";

    app.setVerifiedUser();
    ASSERT_TRUE(app.relaunch());
    ASSERT_TRUE(settled([&] { return signedIn(first); }));
    ASSERT_TRUE(app.waitForNoLoading());
    EXPECT_GE(rowOf(draftsTab(), work), 0) << "the first user's draft is back";
    EXPECT_TRUE(QFile::exists(work->targetFilePath));
    EXPECT_EQ(app.commandCount(QStringLiteral("del_crbt_setting")), 0);
    EXPECT_TRUE(WithdrawalList::instance()->ringids().isEmpty());
    EXPECT_EQ(asideIds(), QList<qint64>{registered});
}

// 彩铃管理 opened while the carrier's list is on its way shows neither the
// list it had nor "暂无彩铃" under the spinner; the fresh list once it comes.
TEST_F(DraftsAndLibrary, TheManagementPageWaitsForTheListItFetches)
{
    app.setServerArgs({QStringLiteral("--test-control"), QStringLiteral("--diymax"), QStringLiteral("5")});
    ASSERT_NO_FATAL_FAILURE(start(true));
    held = fillDiyLibrary(3);
    ASSERT_NO_FATAL_FAILURE(withdrawElsewhere(held.first()));
    CRBTManager::instance()->setColorRingListDirty(true);
    const QString fetch = QStringLiteral("get_crbt_list");
    ASSERT_TRUE(app.server().hold(fetch));
    app.hub()->gotoColorRingMgrView();
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ColorRingMainMgrController")));
    ASSERT_TRUE(waitUntil([&] { return app.server().held(fetch) == 1; }));
    auto* manager = qobject_cast<ColorRingMainMgrController*>(app.topPage());
    ColorRingRemoteMgrController* online = manager->remoteCtrl;
    EXPECT_EQ(online->baseTableView->numberOfRowsInSection(0), 0) << "no rows of the old list";
    EXPECT_TRUE(online->viewNoData->isHidden()) << "no 暂无彩铃 while the list comes";
    EXPECT_TRUE(waitUntil([] { return PageBase::loadingCount() > 0; })) << "the spinner shows";
    test::renderToPng(app.window(), QStringLiteral("crbt-manager-list-loading"));

    ASSERT_TRUE(app.server().release(fetch));
    ASSERT_TRUE(waitUntil([&] { return online->baseTableView->numberOfRowsInSection(0) == 2; }, 20000));
    EXPECT_EQ(idsOf(StudioScenario::rows(online)), idsOf(CRBTManager::instance()->colorRingList()));
    EXPECT_TRUE(online->viewNoData->isHidden());
    test::renderToPng(app.window(), QStringLiteral("crbt-manager-list-fresh"));
}

} // namespace
