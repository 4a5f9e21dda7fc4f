/*
 * Lays out the about page on a fixed width of 320 points and composes its text for the edition.
 * viewDidLoad measures the text before it makes the label, so that the label and the scrolled
 * content get the same height. aboutText needs no page: it works from the edition number and the
 * contacts in the settings alone.
 */
#include "account/pages/AboutController.h"

#include "core/Global.h"
#include "platform/Bundle.h"
#include "platform/Settings.h"
#include "shell/TopBar.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <QFontMetricsF>

#include <cmath>

using namespace plat;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString blanks(int n)
{
    return QString(n, u' ');
}

QString setting(const char* key)
{
    return Settings::value(QString::fromLatin1(key));
}

// The edition texts: a text line is indented by seven blanks and followed by
// eight, an empty line is eight blanks; the contact lines are not indented
// and the last line has no trailing blanks.
QString editionText(const QStringList& lines, const QStringList& contacts, int mailTrailing)
{
    // The result depends on the exact blanks: the line "x" becomes seven blanks, "x" and eight
    // blanks, and the line break is added by the join at the end.
    QStringList out;
    for (const QString& line : lines)
        out << (line.isEmpty() ? blanks(8) : blanks(7) + line + blanks(8));
    // With the two contacts mail and QQ and a mailTrailing of 9, the mail line gets nine blanks
    // and the QQ line none. A single contact, as in edition 8, is already the last one, so
    // mailTrailing has no effect there.
    for (int i = 0; i < contacts.size(); ++i) {
        const bool last = i == contacts.size() - 1;
        out << contacts.at(i) + (last ? QString() : blanks(mailTrailing));
    }
    return out.join(kCrLf);
}

} // namespace

AboutController::AboutController(QObject* parent) : PageBase(parent) {}

QString AboutController::aboutText(int edition)
{
    const QString mail = QStringLiteral("邮箱：") + setting("supportmail");
    const QString qq = QStringLiteral("QQ:  ") + setting("supportqq");
    // An edition without a case of its own leaves the switch and gets the longer text below it.
    switch (edition) {
    case 3:
        return editionText({QStringLiteral("Glimtone是一款专为vez智能手机用户量身打造的手机铃音客户端，是rirozaz的换代产品。"),
                            QStringLiteral("最新最热最全的振铃/炫铃免费下载，强大的铃音DIY功能，为每个好友设TA的个性化铃音，让TA听到一个完全个性的你。"),
                            QString()},
                           {mail, qq}, 9);
    case 5:
        return editionText({QStringLiteral("Glimtone是一款专为智能手机用户量身打造的手机铃音客户端。"),
                            QStringLiteral("最新最热最全的炫铃免费下载，强大的铃音DIY功能，为每个好友设TA的个性化铃音，让TA听到一个完全个性的你。"),
                            QString()},
                           {mail, qq}, 9);
    case 4:
    case 6:
        // The QQ line is built here instead of taken from qq, because its label has a full-width
        // colon and no blanks after it.
        return editionText({QStringLiteral("Plinta是一款专为zirazu智能手机用户量身打造的手机铃音客户端。"),
                            QStringLiteral("电信ruv强势推出的联合产品将为用户提供全新的用户体验感受。"), QString()},
                           {mail, QStringLiteral("QQ：") + setting("supportqq")}, 8);
    case 8:
        return editionText({QStringLiteral("Tessary是一款专为zirazu智能手机用户量身打造的手机铃音客户端。"),
                            QStringLiteral("电信ruv强势推出的联合产品将为用户提供全新的用户体验感受。"), QString()},
                           {QStringLiteral("客服电话：") + setting("supporttel")}, 8);
    default:
        break;
    }
    // This text does not go through editionText and is padded differently: no indent, and four
    // blanks after each line but the last. An empty line is therefore four blanks here, not eight.
    const QStringList lines{
        QStringLiteral("ChimLorApp是一款专为智能手机用户量身打造的手机铃声客户端。"),
        QString(),
        QStringLiteral("我们拥有且能做的："),
        QStringLiteral("√ 海量最新最热铃声资源：从My heart Will Go On到最炫民族风，一网打尽；"),
        QStringLiteral("√ 真正“傻瓜式”设置铃音：无需iTunes导入，从选铃开始，三步搞定；"),
        QStringLiteral("√ 洋气的好友铃声管理功能：根据好友分类，个性定制，让Ta洗耳恭听。"),
        QString(),
        QStringLiteral("我们没有且不能做的："),
        QStringLiteral("……待续"),
        QString(),
        mail,
        qq,
    };
    QStringList out;
    for (int i = 0; i < lines.size(); ++i)
        out << lines.at(i) + (i == lines.size() - 1 ? QString() : blanks(4));
    return out.join(kCrLf);
}

void AboutController::viewDidLoad()
{
    PageBase::viewDidLoad();
    TopBar::build(this, [this] { buttonBackClick(); });
    lblTopTitle->setFrame(QRectF(60, 0, 200, 50));
    lblTopTitle->setText(QStringLiteral("关于我们"));
    // Only the text area and the bottom label depend on this height. With h = 460 the scroll view
    // is 460 - 184 - 30 = 246 high and ends at 430, four points above the label at h - 26 = 434.
    const qreal h = Global::maxContentScreenHeight();
    auto* logo = new ImageView(view(), QRectF(130, 66, 60, 60));
    logo->setImageNamed(QStringLiteral("setting_about_logo.png"));
    lblTitle = new Label(view(), QRectF(20, 132, 280, 24));
    lblTitle->setFont(Fonts::bold(16));
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setText(QStringLiteral("%1 v%2").arg(Bundle::infoValue(QStringLiteral("CFBundleDisplayName")).toString(),
                                                   Bundle::infoValue(QStringLiteral("CFBundleVersion")).toString()));
    versionLabel = new Label(view(), QRectF(20, 156, 280, 18));
    versionLabel->setFont(Fonts::system(12));
    versionLabel->setTextColor(QColor(0x71, 0x70, 0x71));
    versionLabel->setAlignment(Qt::AlignCenter);
    // The text scrolls where the screen is too short for it.
    auto* scroll = new ScrollView(view(), QRectF(16, 184, 288, h - 184 - 30));
    const QString text = aboutText(Global::currentTarget());
    const QFont font = Fonts::system(14);
    // Measured with the font and the width of 288 that the label gets; another value in either
    // place would cut the text or leave a gap. The 1e5 is only a height the text does not reach.
    // Rounding up keeps a fraction from clipping the last line: 301.2 becomes 302.
    const qreal height = std::ceil(QFontMetricsF(font).boundingRect(QRectF(0, 0, 288, 1e5), Qt::TextWordWrap, text).height());
    txtContent = new Label(scroll->contentView(), QRectF(0, 0, 288, height));
    txtContent->setFont(font);
    txtContent->setTextColor(Qt::black);
    txtContent->setNumberOfLines(0);
    txtContent->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    txtContent->setText(text);
    // As wide as the scroll view itself, so the text moves only up and down.
    scroll->setContentSize(QSizeF(288, height));
    lblPowerBy = new Label(view(), QRectF(20, h - 26, 280, 18));
    lblPowerBy->setText(QString());
}

void AboutController::viewDidAppear(bool animated)
{
    PageBase::viewDidAppear(animated);
    // Counted here and not in viewDidLoad, so a page that is kept and shown again is counted each
    // time.
    Global::trackPageview(QStringLiteral("系统设置/关于我们"));
}

void AboutController::buttonBackClick()
{
    popBack();
}
