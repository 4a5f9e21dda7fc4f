/*
 * Checks the request builders in CMDs from two sides: the argument text that a cached reply is
 * found by, and the parameters that reach the stub server. The cache test switches the network
 * off, plants a reply under the expected text and takes a cached answer as proof that the builder
 * made the same text. The other fixture tests log in, pass a builder to sent() and read the newest
 * request the stub has decoded. The model name table at the end needs neither server nor login.
 */
#include <QDir>

#include "core/CMDs.h"
#include "platform/DeviceProfile.h"
#include "tests/core/CommandFixture.h"

class CMDsTest : public CommandFixture
{
protected:
    // Sends one command to the stub and returns the decoded parameters.
    QMap<QString, QString> sent(const std::function<CMDHelper*()>& command)
    {
        // The count is taken before the command starts, so a request from an earlier call cannot
        // be mistaken for this one: with 2 requests stored, the wait ends at 3. On a timeout the
        // map is empty, and a later value() reads as an empty string.
        const int before = server.requests().size();
        command();
        if (!test::waitUntil([&] { return server.requests().size() > before; }))
            return {};
        return server.requests().last().params();
    }
};

// The argument text names the cache file, so a cached reply answers only a
// text that is exact to the byte.
TEST_F(CMDsTest, ArgumentTextsAreExact)
{
    // This uid comes back as objid in the get_message text below.
    logIn(QStringLiteral("42"));
    // The get_message case passes "999" as its date, but its expected text holds this value: the
    // builder takes the date from Global and not from the argument.
    const QString messageDate = Global::getMessageDate();
    struct Case
    {
        // The command name and the text together give the path of the cache file; start issues the
        // same command through its builder.
        const char* cmd;
        QString text;
        std::function<CMDHelper*(CMDDelegate*)> start;
    };
    // Numbers are written as quoted strings and the keys keep a fixed order, so swapping two keys
    // in a builder already breaks the match. The ring id 8589934592 is 2^33, which would be lost
    // in a 32-bit integer.
    const QList<Case> cases{
        {"get_partlist",
         R"({"superiorid":"10","level":"1","type":"2","childobjtype":"3","sptype":"4","purview":"5","start":"0","records":"20","version":"3"})",
         [](CMDDelegate* r) {
             // The values 1 to 5 all differ, so two swapped arguments would show in the text. The
             // version "3" is no argument; the builder adds it.
             return CMDs::CMD_get_partlist_superiorid_level_type_childobjtype_sptype_purview_start_records_isCache_hasCache(
                 r, "10", 1, 2, 3, 4, 5, 0, 20, true, true);
         }},
        {"get_partlist",
         R"({"superiorid":"10","level":"1","type":"2","childobjtype":"3","sptype":"4","purview":"5","start":"20","records":"20","version":"3"})",
         [](CMDDelegate* r) {
             // The variant with a reference date must give the same form of text. Only start
             // differs, 20 instead of 0, so the second page has a cache file of its own. A null
             // date still lets the cached reply through.
             return CMDs::CMD_get_partlist_superiorid_level_type_childobjtype_sptype_purview_start_records_refDate_hasCache(
                 r, "10", 1, 2, 3, 4, 5, 20, 20, QDateTime(), true);
         }},
        {"get_toplist", R"({"toptype":"1","objtype":"2","superiorid":"","start":"0","records":"20"})",
         [](CMDDelegate* r) {
             // An empty superiorid stays in the text as "", unlike the empty search fields of
             // act_getworkslist below.
             return CMDs::CMD_get_toplist_toptype_objtype_superiorid_start_records_isCache(r, "1", "2", "", 0, 20, true);
         }},
        {"get_ringinfo", R"({"ringid":"8589934592"})",
         [](CMDDelegate* r) { return CMDs::CMD_get_ringinfo_ringid_isCache_hasCache(r, 8589934592LL, true, true); }},
        {"get_recommend", R"({"position":"3","logowidth":"320","logohigh":"130"})",
         [](CMDDelegate* r) { return CMDs::CMD_get_recommend_position_isCache_hasCache(r, "3", true, true); }},
        {"search_content", QStringLiteral(R"({"key":"周 \"x\"\\&","keytype":"1","restype":"2","start":"0","records":"20"})"),
         [](CMDDelegate* r) {
             // Quotes and the backslash are escaped as JSON wants them, while & and the Chinese
             // character stay as they are.
             return CMDs::CMD_search_content_key_keytype_restype_start_records_isCache_hasCache(
                 r, QStringLiteral("周 \"x\"\\&"), "1", "2", 0, 20, true, true);
         }},
        {"get_message", QStringLiteral(R"({"datetime":"%1","objtype":"2","objid":"42"})").arg(messageDate),
         [](CMDDelegate* r) { return CMDs::CMD_get_message_datetime_isCache_hasCache(r, "999", true, true); }},
        {"act_getlist", R"({"logohight":"130","logowide":"320","start":"0","records":"10"})",
         [](CMDDelegate* r) {
             return CMDs::CMD_act_getlist_logohight_logowide_start_records_isCache_hasCache(r, 130, 320, 0, 10, true,
                                                                                            true);
         }},
        {"act_getworkslist", R"({"order":"1","search_phone":"139","search_status":"2","start":"0","records":"10"})",
         [](CMDDelegate* r) {
             // Empty search fields are dropped from the text: of the six search arguments only the
             // phone and the status remain.
             return CMDs::
                 CMD_act_getworkslist_order_search_relation_search_phone_search_name_search_actid_search_actname_search_status_start_records_isCache_hasCache(
                     r, 1, "", "139", "", "", "", "2", 0, 10, true, true);
         }},
        {"act_info", R"({"actid":"9"})",
         [](CMDDelegate* r) { return CMDs::CMD_act_info_actid_isCache_hasCache(r, "9", true, true); }},
    };

    QDir().mkpath(CMDHelper::cacheFolder());
    // Without a network the planted file is the only source of an answer.
    setNetworkUsable(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        writeFile(CMDHelper::cacheFilePath(QString::fromLatin1(c.cmd), c.text), R"({"code":1})");
        // The receiver is shared by all cases, so old answers must go before the count is checked.
        receiver.answers.clear();
        c.start(&receiver);
        // No event loop runs between start and this check, so a cached reply has to arrive within
        // the call itself.
        ASSERT_EQ(receiver.answers.size(), 1);
        EXPECT_TRUE(receiver.answers[0].fromCache);
        EXPECT_EQ(receiver.answers[0].cmd, QString::fromLatin1(c.cmd));
    }
}

TEST_F(CMDsTest, OptionalArgumentsAreLeftOutWhenNotGiven)
{
    logIn();
    // Only objid varies between the two uploads; the ring number 5000000000 is above the 32-bit
    // limit of 4294967295 and must arrive whole.
    auto upload = [&](const QString& objid) {
        return sent([&] {
            return CMDs::
                CMD_upload_userring_url_backring_title_usetype_objid_introduction_playtime_filesize_type_ispublic_recording(
                    &receiver, "http://x/a|http://x/b", 5000000000LL, "t", 2, objid, "i", 30, 1024, 1, 1, "0");
        });
    };
    EXPECT_FALSE(upload(QString()).contains("objid"));
    const auto work = upload(QStringLiteral("12"));
    EXPECT_EQ(work.value("objid"), "12");
    EXPECT_EQ(work.value("backring"), "5000000000");
    EXPECT_EQ(work.value("url"), "http://x/a|http://x/b");

    // A width of 0 drops both sizes, even though a height of 130 is given.
    const auto noSize = sent([&] { return CMDs::CMD_get_adlist_width_height_isCache(&receiver, 0, 130, false); });
    EXPECT_FALSE(noSize.contains("wide") || noSize.contains("high"));
    const auto sized = sent([&] { return CMDs::CMD_get_adlist_width_height_isCache(&receiver, 320, 130, false); });
    EXPECT_EQ(sized.value("wide"), "320");
    EXPECT_EQ(sized.value("high"), "130");
}

TEST_F(CMDsTest, ComputedValuesAreTakenAtCallTime)
{
    logIn();
    Global::setSendDefaultSMS(true);
    EXPECT_EQ(sent([&] {
                  return CMDs::CMD_set_user_crbt_caller_callername_ringid_idtype_mode_issyn(&receiver, "139", "a", "7",
                                                                                           1, 1, 0);
              }).value("issms"),
              "1");

    const auto binding =
        sent([&] { return CMDs::CMD_user_binding_info_type_operating(&receiver, "139", "1", 1, "4321"); });
    EXPECT_EQ(binding.value("code"), "4321");
    EXPECT_EQ(binding.value("operating"), "1");

    // The codes are set after login and just before the call, so the builder has to read them when
    // it runs.
    plat::DeviceProfile::setValue(QStringLiteral("mcc"), QStringLiteral("460"));
    plat::DeviceProfile::setValue(QStringLiteral("mnc"), QStringLiteral("11"));
    const auto lookup = sent([&] { return CMDs::CMD_getphonebyimsi_imsi_unikey_type_isbind(&receiver, "x", "", 0, 1); });
    EXPECT_EQ(lookup.value("nettype"), "1");
    EXPECT_EQ(lookup.value("sptype"), "0");
    EXPECT_EQ(lookup.value("version"), "3");
    plat::DeviceProfile::reload();

    const auto feedback = sent([&] { return CMDs::CMD_feedback_content(&receiver, "hi"); });
    // The ver field joins four values with bars, and the hardware model is turned into its display
    // name first.
    EXPECT_EQ(feedback.value("ver"),
              QStringLiteral("%1|%2|%3|%4")
                  .arg(Global::version(), plat::DeviceProfile::systemVersion(),
                       CMDs::deviceModelName(plat::DeviceProfile::hardwareModel()), Global::getPhoneNumber()));
}

TEST_F(CMDsTest, FirstCheckInSendsNoEndTimeAndStoresOne)
{
    // The test means something only if no end time is stored yet.
    ASSERT_TRUE(Global::getLastCheckData(true).isEmpty());
    const auto first = sent([&] { return CMDs::CMD_check_in_token(&receiver, "tok"); });
    // value() gives a null string for a missing key, and Qt treats null and empty strings as equal
    // here, so time2 may be absent or empty.
    EXPECT_EQ(first.value("time2"), QString());
    EXPECT_EQ(first.value("token"), "tok");
    const QString stored = Global::getLastCheckData(true);
    EXPECT_FALSE(stored.isEmpty());
    // The second check-in must send the time that the first one stored.
    EXPECT_EQ(sent([&] { return CMDs::CMD_check_in_token(&receiver, ""); }).value("time2"), stored);
}

TEST(CMDsModelName, HardwareModelsBecomeDisplayNames)
{
    // A model that is not known, such as iPhone9,9, comes back unchanged. iPod3,1 and iPad4,1 lose
    // the part from the comma on.
    const QList<QPair<QString, QString>> cases{
        {"iPhone1,1", "iPhone 1G"}, {"iPhone4,1", "iPhone 4S"}, {"iPhone5,2", "iPhone 5"},
        {"iPod3,1", "iPod3"},       {"iPad4,1", "iPad4"},       {"x86_64", "iPhone Simulator"},
        {"iPhone9,9", "iPhone9,9"},
    };
    for (const auto& [model, name] : cases)
        EXPECT_EQ(CMDs::deviceModelName(model), name) << model.toStdString();
}
