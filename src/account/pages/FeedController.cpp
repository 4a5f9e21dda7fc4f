/*
 * Takes feedback from a text editor, checks it and sends it. doSubmit passes the text through
 * checkText, shows the cleaned result in the editor and, if nothing was refused, starts a request
 * kept in feedHelper. The answer comes back in CMDCallback_data_cmd, which either empties the
 * editor and schedules the return to the previous page or shows why it failed and leaves the text
 * for another try.
 */
#include "account/pages/FeedController.h"

#include "core/CMDHelper.h"
#include "core/CMDs.h"
#include "core/Global.h"
#include "platform/Regex.h"
#include "shell/TopBar.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextLines.h"

#include <QPlainTextEdit>
#include <cmath>

using namespace plat;

FeedController::FeedController(QObject* parent) : PageBase(parent) {}

// The request was given this page as its receiver, so it is cancelled before the page goes away.
FeedController::~FeedController()
{
    if (feedHelper)
        feedHelper->cancelConnect();
}

// The first rule that fails sets the refusal; an empty refusal means the text can be sent. The
// text is returned in both cases, so the caller can show it again.
FeedController::Check FeedController::checkText(const QString& typed)
{
    // Only the space character is trimmed, from both ends.
    qsizetype from = 0;
    // The end is exclusive: for two spaces, "a b" and one space, the bounds become 2 and 5, and
    // the inner space stays. For spaces alone the bounds meet, which gives an empty text.
    qsizetype to = typed.size();
    while (from < to && typed.at(from) == u' ')
        ++from;
    while (to > from && typed.at(to - 1) == u' ')
        --to;
    QString text = typed.mid(from, to - from);
    if (text.isEmpty())
        return {QStringLiteral("反馈内容不能为空"), text};
    // size() counts UTF-16 units after trimming, so most emoji count as two. A text of exactly
    // kMaxLength passes.
    if (text.size() > kMaxLength)
        return {QStringLiteral("输入的内容大小为1~140字"), text};
    // The escaped caret is a member of the set, not a negation. Only the ASCII forms are listed,
    // so a full-width comma or question mark is accepted.
    if (Regex::matches(QStringLiteral("[\\^,&%\"?]"), text))
        return {QStringLiteral("您的反馈内容存在特殊字符，\n请与我们客服联系，谢谢"), text};
    // Each line break becomes one space, so the length checked above still holds.
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return {QString(), text};
}

void FeedController::viewDidLoad()
{
    PageBase::viewDidLoad();
    TopBar::build(this, [this] { back_Click(); });
    lblTopTitle->setFrame(QRectF(60, 0, 200, 50));
    lblTopTitle->setText(QStringLiteral("意见反馈"));

    // A tap beside the text puts the keyboard away.
    auto* background = new Button(view(), QRectF(0, 50, 320, Global::maxContentScreenHeight() - 50));
    // Created before the box and the submit button, so it lies beneath them and gets only the taps
    // they leave.
    background->addTarget(Action::of(this, &FeedController::bgClick));
    auto* box = new View(view(), QRectF(10, 62, 300, 150));
    box->setBackgroundColor(Qt::white);
    box->setCornerRadius(6);
    txtContent = new QPlainTextEdit(box);
    txtContent->setGeometry(4, 4, 292, 142);
    txtContent->setFrameShape(QFrame::NoFrame);
    txtContent->setFont(Fonts::system(16));
    QPalette palette = txtContent->palette();
    palette.setColor(QPalette::Text, QColor(0, 0, 0, int(255 * 0.9)));
    palette.setColor(QPalette::Base, Qt::white);
    txtContent->setPalette(palette);
    connect(txtContent, &QPlainTextEdit::textChanged, this, &FeedController::textViewDidChange);
    const QString placeholder = QStringLiteral("请输入反馈内容，并留下您的联系方式email或qq。");
    const QFont placeholderFont = Fonts::system(14);
    // As tall as the placeholder's lines: it shows whole.
    const qreal placeholderHeight = std::ceil(TextLines(placeholder, placeholderFont, 280, 3).height());
    lblPlaceHold = new Label(box, QRectF(10, 9, 280, placeholderHeight));
    lblPlaceHold->setFont(placeholderFont);
    lblPlaceHold->setTextColor(QColor(0xa0, 0xa0, 0xa0));
    lblPlaceHold->setNumberOfLines(0);
    lblPlaceHold->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblPlaceHold->setText(placeholder);
    // The label lies over the editor, so it must let taps through for the text below to receive
    // them.
    lblPlaceHold->setUserInteractionEnabled(false);
    btnSubmit = new Button(view(), QRectF(60, 228, 200, 40));
    btnSubmit->setBackgroundImage(QStringLiteral("btn_bg_1.png"));
    btnSubmit->setBackgroundImage(QStringLiteral("btn_bg_1_cl.png"), Button::Highlighted);
    btnSubmit->setTitle(QStringLiteral("提交"));
    btnSubmit->setTitle(QStringLiteral("提交"), Button::Highlighted);
    btnSubmit->setTitleColor(QColor(0x2a, 0x6f, 0xb0));
    btnSubmit->setFont(Fonts::bold(16));
    btnSubmit->addTarget(Action::of(this, &FeedController::doSubmit));
}

void FeedController::viewDidAppear(bool animated)
{
    PageBase::viewDidAppear(animated);
    // Each appearance starts with an empty editor; a draft does not survive leaving the page.
    setText(QString());
    txtContent->setFocus();
    Global::trackPageview(QStringLiteral("系统设置/意见反馈"));
}

QString FeedController::text() const
{
    return txtContent->toPlainText();
}

void FeedController::setText(const QString& text)
{
    txtContent->setPlainText(text);
    textViewDidChange();
}

void FeedController::textViewDidChange()
{
    lblPlaceHold->setVisible(txtContent->toPlainText().isEmpty());
}

void FeedController::bgClick()
{
    txtContent->clearFocus();
}

void FeedController::doSubmit()
{
    const Check check = checkText(text());
    // Written back before the refusal is looked at, so the user sees the trimmed text next to the
    // alert.
    setText(check.text);
    if (!check.refusal.isEmpty()) {
        showNormAlert_message_btnTitle(QStringLiteral("提示"), check.refusal, QString());
        return;
    }
    bgClick();
    // A second submit replaces the first, so just the newest request is awaited.
    if (feedHelper)
        feedHelper->cancelConnect();
    feedHelper = CMDs::CMD_feedback_content(this, check.text);
    showLoading_noticeDetail_autoHidde(true, QStringLiteral("正在提交"), true);
    Global::trackPageview(QStringLiteral("系统设置/意见反馈/提交"));
}

void FeedController::CMDCallback_data_cmd(CMDHelper* request, const QVariant& data, const QString& cmd)
{
    // Released for any command, even one ignored below. deleteLater waits for the event loop, so
    // the request may still be running its own code when it calls here.
    if (request)
        request->deleteLater();
    if (cmd != QLatin1String("feedback"))
        return;
    // Data that is not a map becomes an empty one; its code then reads as 0 and the failure branch
    // runs with the default message.
    const QVariantMap reply = data.typeId() == QMetaType::QVariantMap ? data.toMap() : QVariantMap();
    if (reply.value(QStringLiteral("code")).toInt() == 1) {
        showLoading_noticeDetail_autoHidde(false, QStringLiteral("提交成功，感谢您提出的宝贵意见。"), true);
        setText(QString());
        // The handle is kept so that back_Click can stop the delayed return.
        _goBack = MainThread::callLater(this, kGoBackDelayMs, [this] { delayGoBack(); });
        return;
    }
    const QString msg = reply.value(QStringLiteral("msg")).toString();
    showLoading_noticeDetail_autoHidde(false, msg.isEmpty() ? QStringLiteral("提交失败") : msg, true);
}

void FeedController::delayGoBack()
{
    popBack();
}

void FeedController::back_Click()
{
    // Without this, going back by hand after a successful submit would be followed by a second pop
    // when the delay ends.
    _goBack.cancel();
    popBack();
}
