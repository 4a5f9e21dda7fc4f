/*
 * Checks the link that signs a user on to the portal by the mobile number, first by itself and
 * then in the running app. The link carries a short text with the number, encrypted with Triple
 * DES, written in Base64 and escaped for a query; the openssl tool serves as an independent
 * reference for it. Key, vector and address come from the settings, which the link tests replace
 * by overrides or by a settings file. The last test reaches the portal by tapping through the
 * activity list and waits for the page to greet the user.
 */
#include "tests/account/AccountScenario.h"

#include "account/pages/ZetWebViewController.h"
#include "account/pages/ZoZoraCenterController.h"
#include "catalogue/ActivityInfo.h"
#include "catalogue/pages/ActivityHomeController.h"
#include "navigation/MainViewController.h"
#include "navigation/RootViewController.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/WebView.h"
#include "tests/support/RenderToPng.h"

#include <QProcess>
#include <QTemporaryDir>

using account::AccountScenario;
using test::waitUntil;

namespace {

// What the openssl tool makes of the text: Triple DES in CBC with PKCS#7,
// in Base64 on one line.
QByteArray opensslCipher(const QByteArray& plain, const QByteArray& key, const QByteArray& iv)
{
    // The tool wants key and vector in hexadecimal. It pads by PKCS#7 without being told, and -A
    // keeps the Base64 on one line.
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("enc"), QStringLiteral("-des-ede3-cbc"), QStringLiteral("-K"), QString::fromLatin1(key.toHex()),
                   QStringLiteral("-iv"), QString::fromLatin1(iv.toHex()), QStringLiteral("-base64"), QStringLiteral("-A")});
    openssl.write(plain);
    // The tool reads to the end of its input, so without this it would wait on until the time-out.
    openssl.closeWriteChannel();
    // A missing tool, a time-out and a failed run all give an empty result, which the caller must
    // check before comparing.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return QByteArray();
    return openssl.readAllStandardOutput().trimmed();
}

} // namespace

TEST(PortalLink, TheAddressMatchesTheOpensslToolByteForByte)
{
    test::TempHome home;
    // Triple DES takes a key of 24 bytes and a vector of 8. The spaces at the end belong to the
    // key, and trimming them would make it too short.
    const QByteArray key = "Qm4xTr8vLp2sHd6Yb       ";
    const QByteArray iv = "Zt5w9Kc2";
    plat::Settings::setOverride(QStringLiteral("portalkey"), QString::fromLatin1(key));
    plat::Settings::setOverride(QStringLiteral("portaliv"), QString::fromLatin1(iv));
    plat::Settings::setOverride(QStringLiteral("portalurl"), QStringLiteral("http://portal.example/login/PhoneMobileController/5abc?u=%@"));
    // The fixed text adds 16 bytes, so the numbers give 27, 17 and 33. Padded to blocks of 8 that
    // is 32, 24 and 40, and in Base64 the results end in one, no and two "=", so the escaping
    // meets each ending.
    for (const QString& mobile : {QStringLiteral("13800138000"), QStringLiteral("1"), QStringLiteral("18912345678901234")}) {
        auto user = std::make_shared<UserInfo>();
        user->setMobile(mobile);
        Global::setUserInfo(user);
        const QByteArray plain = QStringLiteral("mobile=%1;backurl=").arg(mobile).toUtf8();
        const QByteArray reference = opensslCipher(plain, key, iv);
        ASSERT_FALSE(reference.isEmpty()) << "the openssl tool";
        QByteArray escaped = reference;
        // A bare "+" in a query is commonly read as a space. The replacements cannot disturb one
        // another, since Base64 has no "%" and the inserted codes contain none of the three
        // characters. reference stays unescaped for the decryption below.
        escaped.replace("+", "%2B").replace("/", "%2F").replace("=", "%3D");
        ZoZoraCenterController portal;
        const QString address = portal.getOpenUrl();
        EXPECT_EQ(address, QStringLiteral("http://portal.example/login/PhoneMobileController/5abc?u=") + QString::fromLatin1(escaped))
            << mobile.toStdString();
        EXPECT_EQ(portal.getOpenUrl(), address) << "the same number always gives the same address";
        // The text comes back under the same key.
        EXPECT_EQ(ZoZoraCenterController::TripleDES_encryptOrDecrypt_key(reference, 1, QString::fromLatin1(key)), plain);
    }
    // 27 bytes of text: 32 of cipher, 44 Base64 characters ending in "=".
    const QByteArray cipher = ZoZoraCenterController::TripleDES_encryptOrDecrypt_key("mobile=13800138000;backurl=", 0, QString::fromLatin1(key));
    EXPECT_EQ(cipher.size(), 44);
    EXPECT_TRUE(cipher.endsWith('='));
    EXPECT_EQ(QByteArray::fromBase64(cipher).size(), 32);
    // A key the cipher cannot take leaves the parameter empty.
    EXPECT_TRUE(ZoZoraCenterController::TripleDES_encryptOrDecrypt_key("x", 0, QStringLiteral("short")).isEmpty());
    // User and overrides are shared by the whole process and would otherwise reach the next test,
    // which reads its settings from a file.
    Global::setUserInfo(nullptr);
    plat::Settings::clearOverrides();
}

TEST(PortalLink, AnEmptyVectorInTheSettingsIsAMissingSettingNotZeros)
{
    test::TempHome home;
    test::LogCapture log;
    auto user = std::make_shared<UserInfo>();
    user->setMobile(QStringLiteral("13800138000"));
    Global::setUserInfo(user);
    // One vector is empty and the other has seven characters, one short of a block. Both must be
    // treated as a missing setting.
    for (const QString& iv : {QString(), QStringLiteral("1234567")}) {
        ASSERT_TRUE(plat::PropertyList::writeFile(plat::Paths::settingsFile(),
                                                  QVariantMap{{QStringLiteral("portaliv"), iv},
                                                              {QStringLiteral("portalurl"), QStringLiteral("http://portal.example/?u=%@")}}));
        // The new file takes effect with the reload, so it is repeated for each vector.
        plat::Settings::reload();
        const auto said = [&] { return log.lines().filter(QStringLiteral("\"portaliv\" is missing")).size(); };
        // The log keeps the lines of the earlier round, so the check is for one line more than
        // before.
        const qsizetype before = said();
        EXPECT_EQ(ZoZoraCenterController().getOpenUrl(), QStringLiteral("http://portal.example/?u=")) << iv.size();
        EXPECT_EQ(said(), before + 1) << iv.size();
    }
    Global::setUserInfo(nullptr);
}

// Adds nothing of its own; it gives the scenario a separate name for the test that needs the
// running app.
class Portal : public AccountScenario
{
};

TEST_F(Portal, TheHubOpensThePortalSignedOnWithTheUsersNumber)
{
    // The settings' portal is the server's own: it follows the server the
    // program was pointed at, here on a free port.
    start(true);
    // The activity zone's check-in row, as the verified user taps it.
    app.tap(app.home()->btnActivity);
    auto* list = app.home()->findChild<ActivityHomeController*>();
    ASSERT_NE(list, nullptr);
    // Six rows alone are not enough: the list's command must have ended too, or the rows could
    // still change between the search and the tap.
    ASSERT_TRUE(waitUntil([&] { return list->_listData.size() == 6 && !list->_cmdGetActList; }, 20000));
    // Stays at -1 when no row of type 3 carries a portal action, and the assertion then stops the
    // test before a wrong row is tapped.
    int portalRow = -1;
    for (int i = 0; i < list->_listData.size(); ++i)
        if (list->activityAt(i)->type == 3 && ActivityInfo::isPortalAction(list->activityAt(i)->url))
            portalRow = i;
    ASSERT_GE(portalRow, 0);
    const QRectF row = list->baseTableView->rectForRowAtIndexPath({0, portalRow});
    // The row's rectangle is in content coordinates, so the scrolled distance is taken off: a
    // centre at 250 with an offset of 100 is tapped at 150.
    app.tapAt(list->baseTableView, QPointF(160, row.center().y() - list->baseTableView->contentOffset().y()));
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("ZetWebViewController")));
    auto* host = qobject_cast<ZetWebViewController*>(app.topPage());
    ASSERT_NE(host, nullptr);
    // Compared up to the parameter, since this test is about which server is opened; the cipher
    // text is covered above.
    EXPECT_TRUE(host->url().toString().startsWith(app.server().baseUrl() + QStringLiteral("/login/PhoneMobileController/5abc?u=")))
        << host->url().toString().toStdString();
    // One question to the page at a time.
    auto text = std::make_shared<QString>();
    // Text and flag are shared pointers that the callback holds by value, so an answer arriving
    // after the wait has ended still finds them alive.
    auto asking = std::make_shared<bool>(false);
    ASSERT_TRUE(waitUntil([&] {
        if (!*asking) {
            *asking = true;
            host->mainWebView->pageText([text, asking](const QString& t) {
                *text = t;
                *asking = false;
            });
        }
        return text->contains(QStringLiteral("139****1234，您好！"));
    }, 60000)) << text->toStdString();
    // The text can be in the page before it is painted, so the picture waits until text is drawn.
    ASSERT_TRUE(waitUntil([&] { return test::drawsText(host->mainWebView); }, 60000));
    test::renderToPng(app.window(), QStringLiteral("account-portal"));
}
