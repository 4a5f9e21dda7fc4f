#pragma once

#include "catalogue/ActivityInfo.h"
#include "core/RootViewHook.h"
#include "core/UserInfo.h"
#include "shell/IRootPage.h"
#include "tests/catalogue/CatalogueFixture.h"

#include <QInputMethodEvent>
#include <QStringList>

// The hub as the activity pages see it: it records what they ask for and
// keeps the continuation of the number check, which a test may run as the
// check page would after a successful check.
class FakeHub : public IRootPage, public RootViewHook
{
public:
    void gotoActivityDetail(const QVariant& a) override { note(QStringLiteral("detail"), a); }
    void gotoActivityExplain(const QVariant& a) override { note(QStringLiteral("explain"), a); }
    void gotoDIYByActivityWith(const QVariant& a) override { note(QStringLiteral("studio"), a); }
    void gotoCheckTelWithActivity_action(const plat::Action& action) override
    {
        calls << QStringLiteral("checkActivity");
        continuation = action;
    }
    void gotoCheckTel_action(const plat::Action& action) override
    {
        calls << QStringLiteral("check");
        continuation = action;
    }
    void gotoZoZoraCenterController() override { calls << QStringLiteral("portal"); }
    void gotoInstallDebHome() override { calls << QStringLiteral("installDeb"); }
    void openInnerBrowser(const QString& address) override
    {
        calls << QStringLiteral("browser");
        browsed << address;
    }

    QStringList calls;
    QStringList browsed;
    QList<ActivityInfoPtr> activities;
    plat::Action continuation;

private:
    void note(const QString& what, const QVariant& a)
    {
        calls << what;
        activities << a.value<ActivityInfoPtr>();
    }
};

// The catalogue's page fixture with the fake hub in place and a user.
class ActivityFixture : public CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        IRootPage::set_root(&hub);
        RootViewHook::setInstance(&hub);
        setVerified(false);
    }
    void TearDown() override
    {
        IRootPage::set_root(nullptr);
        RootViewHook::setInstance(nullptr);
        CatalogueFixture::TearDown();
    }

    static void setVerified(bool verified, const QString& mobile = QStringLiteral("13800138000"))
    {
        auto user = std::make_shared<UserInfo>();
        user->setIstruemobile(verified ? 1 : 0);
        user->setMobile(mobile);
        Global::setUserInfo(user);
        // Logged in already: no login of the device's user replaces it.
        Global::setLogined(true);
    }

    // The last text the loading toast showed (it may have hidden by itself since).
    static QString lastToastText()
    {
        QCoreApplication::processEvents();
        return PageBase::loadingLabel() ? PageBase::loadingLabel()->text() : QString();
    }

    // Types text into a field as an input method would.
    static void typeText(QWidget* editor, const QString& text)
    {
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QCoreApplication::sendEvent(editor, &typed);
    }

    static ActivityInfoPtr activity(qint64 actid, qint32 status, qint32 contype = 0, const QString& content = QString())
    {
        auto a = std::make_shared<ActivityInfo>();
        a->actid = actid;
        a->name = QStringLiteral("活动%1").arg(actid);
        a->status = status;
        a->contype = contype;
        a->content = content;
        return a;
    }

    FakeHub hub;
};
