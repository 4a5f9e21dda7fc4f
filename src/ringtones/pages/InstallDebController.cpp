/*
 * Shows a full-page help picture with one button that opens the package store's search. The
 * button's address is built from the fixed package name by storeSearchAddress, which needs no
 * instance and can be used alone.
 */
#include "ringtones/pages/InstallDebController.h"

#include "shell/TopBar.h"

#include "core/Global.h"

#include "platform/Outside.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace plat;

InstallDebController::InstallDebController(QObject* parent) : PageBase(parent) {}

QString InstallDebController::storeSearchAddress(const QString& name)
{
    QString encoded;
    static const char hex[] = "0123456789abcdef";
    // Encoding goes byte by byte, not character by character: "铃" is the three bytes E9 93 83 and
    // becomes "%e9%93%83".
    for (const char c : name.toUtf8()) {
        // Plain char may be signed; without the cast a byte above 7F could give a negative index
        // into hex.
        const auto byte = static_cast<unsigned char>(c);
        // Only ASCII letters and digits pass unchanged, so a space becomes "%20" and "-" becomes
        // "%2d".
        if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
            encoded.append(QChar(byte));
        } else {
            encoded.append(u'%');
            encoded.append(QChar(hex[byte >> 4]));
            encoded.append(QChar(hex[byte & 0xF]));
        }
    }
    return kStoreSearch + encoded;
}

void InstallDebController::viewDidLoad()
{
    PageBase::viewDidLoad();
    const qreal h = Global::maxContentScreenHeight();
    imgBg = new ImageView(view(), QRectF(0, 50, 320, h - 50));
    imgBg->setImageNamed(Global::isIPhone5() ? QStringLiteral("help_cydia-568h@2x.png") : QStringLiteral("help_cydia.png"));
    TopBar::build(this, [this] { popBack(); });
    lblTopTitle->setFrame(QRectF(60, 0, 200, 50));
    lblTopTitle->setText(QStringLiteral("安装提示"));
    // Created after the picture and placed over its lower end, from h - 70 to h - 26.
    btnOpen = new Button(view(), QRectF(60, h - 70, 200, 44));
    btnOpen->setBackgroundImage(QStringLiteral("btn_bg_1.png"));
    btnOpen->setTitle(QStringLiteral("打开Cydia"));
    btnOpen->setTitleColor(Qt::white);
    btnOpen->setFont(Fonts::bold(16));
    btnOpen->addTarget(Action(this, [this] { onOpenCydiaClick(); }));
}

void InstallDebController::onOpenCydiaClick()
{
    plat::Outside::openUrl(storeSearchAddress(kPackageName));
}
