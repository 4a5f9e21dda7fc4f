/*
 * Lays out a row whose height depends on its callers text and on whether it is expanded. Binding
 * and measuring both fill in the status and the callers first and call redrawCell() after that,
 * because it reads the status button's frame and the label's text to place what lies below them
 * and to size the row. The strip's buttons report an action number to the delegate through
 * sendAction(). Virtual steps let a subclass change the wording and the choice of strip while the
 * layout stays shared.
 */
#include "crbt/pages/UCColorRingRemoteCell.h"

#include "contacts/ContactData.h"
#include "core/Global.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <QChildEvent>
#include <QFontMetricsF>
#include <cmath>

using namespace plat;

namespace {

const QString kCl = QStringLiteral("彩铃");

} // namespace

UCColorRingRemoteCell::UCColorRingRemoteCell(QWidget* parent) : UCColorRingRemoteCell(kReuseIdentifier, parent) {}

UCColorRingRemoteCell::UCColorRingRemoteCell(const QString& reuseIdentifier, QWidget* parent)
    : UCColorRingCell(reuseIdentifier, parent)
{
    build();
}

void UCColorRingRemoteCell::build()
{
    View* c = contentView();
    viewTrack = new View(c, QRectF(0, 0, 320, 55));
    // The base constructor has already put the picture and the name into the same content view, so
    // this later view has to go beneath them.
    viewTrack->lower();
    btnDisplayType = new Button(c, QRectF(62, 22, 180, 16));
    btnDisplayType->setFont(Fonts::system(11));
    btnDisplayType->setTitleColor(QColor(42, 157, 244));
    btnDisplayType->setUserInteractionEnabled(false);
    imageViewDisplayType = new ImageView(btnDisplayType, QRectF(0, 1, 14, 14));
    imageViewDisplayType->setHidden(true);
    // This place, 41 down and 10 high, is what redrawCell() works out for an empty callers text; a
    // longer text pushes down what follows.
    labelList = new Label(c, QRectF(62, 41, kNameWidth, 10));
    labelList->setFont(Fonts::system(9));
    labelList->setTextColor(QColor(109, 110, 114));
    labelList->setNumberOfLines(0);
    imageViewRightIcon = new ImageView(c, QRectF(288, 16, 22, 22));
    imageViewLine = new ImageView(c, QRectF(0, 54, 320, 1));
    imageViewLine->setBackgroundColor(QColor(214, 218, 222));
    imageViewArrow = new ImageView(c, QRectF(24, 46, 16, 8));
    imageViewArrow->setImageNamed(QStringLiteral("list_menu_arrow.png"));
    imageViewArrow->setHidden(true);

    viewFunction = new View(c, QRectF(0, 55, 320, kStripHeight));
    viewFunction->setBackgroundColor(QColor(226, 230, 234));
    viewFunction->setHidden(true);
    viewFuncNormal = new View(viewFunction, QRectF(0, 0, 320, kStripHeight));
    // Three buttons of 94 with margins of 10 and gaps of 9 fill the row: 10 + 94 + 9 + 94 + 9 + 94
    // + 10 = 320. The last argument is the action number the delegate receives.
    btnChangeDefault = stripButton(viewFuncNormal, QRectF(10, 7, 94, 30), 2);
    btnChangeContact = stripButton(viewFuncNormal, QRectF(113, 7, 94, 30), 3);
    btnClearAll = stripButton(viewFuncNormal, QRectF(216, 7, 94, 30), 5);
    viewFuncFriend = new View(viewFunction, QRectF(0, 0, 320, kStripHeight));
    btnConfirmChange = stripButton(viewFuncFriend, QRectF(110, 7, 100, 30), 4);
    btnConfirmChange->setTitle(QStringLiteral("确认更换"));

    // A child of the row itself, not of the content view, so that it can cover the track part and
    // the strip alike.
    viewDisableMask = new View(this, QRectF(0, 0, 320, 55));
    viewDisableMask->setBackgroundColor(QColor(200, 200, 200, 140));
    viewDisableMask->setUserInteractionEnabled(false);
    viewDisableMask->setHidden(true);
}

Button* UCColorRingRemoteCell::stripButton(View* strip, const QRectF& frame, int actionID)
{
    auto* button = new Button(strip, frame);
    button->setFont(Fonts::system(13));
    button->setTitleColor(QColor(50, 60, 70));
    button->setTitleColor(QColor(170, 175, 180), Button::Disabled);
    // The weak pointer is tested at the tap, so an action that outlives the row does nothing.
    QPointer<UCColorRingRemoteCell> self(this);
    button->addTarget(Action(this, [self, actionID] {
        if (self)
            self->sendAction(actionID);
    }));
    return button;
}

void UCColorRingRemoteCell::bindData_idx_expand(const TrackInfoPtr& track, qint32 idx, bool expand)
{
    UCColorRingCell::bindData_idx_expand(track, idx, expand);
    if (!track)
        return;
    setRingStatus(track);
    setUsersOfRingWithTrack(track);
    redrawCell(expand);
    for (Button* b : {btnChangeContact, btnChangeDefault, btnClearAll}) {
        b->setBackgroundImage(QStringLiteral("list_set_bg.png"));
        b->setBackgroundImage(QStringLiteral("list_set_bg_cl.png"), Button::Highlighted);
        b->setBackgroundCaps(10, 10);
    }
    btnConfirmChange->setBackgroundImage(QStringLiteral("list_set_bg.png"));
    btnConfirmChange->setBackgroundImage(QStringLiteral("list_set_bg_cl.png"), Button::Highlighted);
    btnConfirmChange->setBackgroundCaps(10, 10);
    btnChangeDefault->setTitle(QStringLiteral("设为默认%1").arg(kCl));
    btnChangeContact->setTitle(QStringLiteral("联系人%1").arg(kCl));
    btnClearAll->setTitle(QStringLiteral("清除联系人"));
    // The same test as in callersText(): clearing is offered only for a tone set for contacts that
    // isn't also the default one.
    btnClearAll->setEnabled(track->isContactColorRing() && !track->isDefaultColorRing());
}

void UCColorRingRemoteCell::calcCell_expand(const TrackInfoPtr& track, bool expand)
{
    // Calls PageCell directly, past UCColorRingCell, so that measuring neither starts a picture
    // load nor touches the play state. The row keeps its index. For a null track the frame stays
    // as it was.
    PageCell::bindData_idx(track, _idx);
    if (!track)
        return;
    setRingStatus(track);
    setUsersOfRingWithTrack(track);
    redrawCell(expand);
}

// The button picture depends on whom the tone is set for, with the default winning over contacts;
// the title and the status picture depend on diystate. A tone in state 2 set for contacts only
// gets the title "联系人彩铃" and list_icon_lxrring.png on the button, with no status picture. In state
// 1 the same tone keeps that button picture, but its title becomes "正在审核" or "正在设置", depending on
// sourcetype.
UCColorRingRemoteCell::Status UCColorRingRemoteCell::statusOf(TrackInfo& track)
{
    Status s;
    const bool forCallers = track.isContactColorRing();
    const bool isDefault = track.isDefaultColorRing();
    if (isDefault)
        s.buttonPicture = QStringLiteral("list_icon_defring.png");
    else if (forCallers)
        s.buttonPicture = QStringLiteral("list_icon_lxrring.png");
    switch (track.diystate) {
    case 0:
        s.title = QStringLiteral("%1下线").arg(kCl);
        s.picture = QStringLiteral("list_icon_sh.png");
        break;
    case 1:
    case 3:
    case 31:
        s.title = track.sourcetype == 1 ? QStringLiteral("正在审核") : QStringLiteral("正在设置");
        s.picture = QStringLiteral("list_icon_wt.png");
        break;
    case 2:
        if (isDefault)
            s.title = QStringLiteral("默认%1").arg(kCl);
        else if (forCallers)
            s.title = QStringLiteral("联系人%1").arg(kCl);
        break;
    case 4:
        s.title = QStringLiteral("审核失败");
        s.picture = QStringLiteral("list_icon_fr.png");
        break;
    // An unlisted state leaves the title and the status picture empty; the button picture chosen
    // above still stands.
    default:
        break;
    }
    return s;
}

QString UCColorRingRemoteCell::callersText(TrackInfo& track)
{
    if (!track.isContactColorRing() || track.isDefaultColorRing())
        return QString();
    return ContactData::contactNamesOrPhonesInAddressBookByPhones(track.callerDictionary()).join(QStringLiteral(" | "));
}

void UCColorRingRemoteCell::setRingStatus(const TrackInfoPtr& track)
{
    // showEditing() may have left the picture hidden on a reused row.
    imageViewRightIcon->setHidden(false);
    const Status s = statusOf(*track);
    showStatus(s.title, s.buttonPicture);
    imageViewRightIcon->setImageNamed(s.picture);
    labelTrackName->setText(displayName(*track));
}

void UCColorRingRemoteCell::showStatus(const QString& title, const QString& picture)
{
    imageViewDisplayType->setImageNamed(picture);
    imageViewDisplayType->setHidden(picture.isEmpty());
    // The picture's width and the title's left inset of 4 points.
    const qreal inset = picture.isEmpty() ? 0 : 14 + 4;
    btnDisplayType->setTitle(title);
    btnDisplayType->setTitleInsets(QMarginsF(inset, 0, 0, 0));
    // With a picture the inset is 18, so a title 44.3 wide gives 18 + 45 + 2 = 65, and without one
    // 0 + 45 + 2 = 47. The frame is capped at kNameWidth, while its fixed top and height keep the
    // callers line in place.
    const qreal width = inset + std::ceil(Fonts::width(title, btnDisplayType->font())) + 2;
    btnDisplayType->setFrame(QRectF(62, 22, std::min<qreal>(width, kNameWidth), 16));
}

void UCColorRingRemoteCell::setUsersOfRingWithTrack(const TrackInfoPtr& track)
{
    // Cleared first, or a reused row would keep the previous tone's callers when this one has
    // none.
    labelList->setText(QString());
    const QString text = callersText(*track);
    if (!text.isEmpty())
        labelList->setText(text);
}

void UCColorRingRemoteCell::setUsersOfRing(const QStringList& names)
{
    labelList->setText(names.join(QStringLiteral(" | ")));
}

void UCColorRingRemoteCell::displayFunctionView()
{
    // Exactly one of the two strips is left visible. The choice is read when the row is laid out,
    // so a later change of useType or of the global edit state shows only after the next
    // redrawCell().
    const bool friendStrip = useType == 1 || Global::isEditRingtoneState();
    viewFuncFriend->setHidden(!friendStrip);
    viewFuncNormal->setHidden(friendStrip);
}

void UCColorRingRemoteCell::redrawCell(bool expand)
{
    displayFunctionView();
    const qreal top = btnDisplayType->frame().bottom() + 3;
    const QFont font = Fonts::system(9);
    // The height of 10000 leaves only the width to limit the text, so it wraps at kNameWidth. The
    // font has to stay the one build() gives labelList, or the measured height won't fit the
    // label.
    const qreal textHeight = labelList->text().isEmpty()
        ? 0
        : QFontMetricsF(font).boundingRect(QRectF(0, 0, kNameWidth, 10000), Qt::TextWordWrap, labelList->text()).height();
    const qreal listHeight = std::max<qreal>(10, std::ceil(textHeight));
    labelList->setFrame(QRectF(62, top, kNameWidth, listHeight));
    // The line or the strip starts here. With no callers, top is 22 + 16 + 3 = 41 and mark is 41 +
    // 10 + 3 = 54, so the row is 55 high collapsed and 54 + 44 = 98 expanded. A callers text 22.4
    // high rounds up to 23, which gives a mark of 67 and heights of 68 and 111.
    const qreal mark = top + listHeight + 3;
    qreal height = 0;
    if (!expand) {
        imageViewLine->setHidden(false);
        imageViewLine->setFrame(QRectF(0, mark, 320, 1));
        imageViewArrow->setHidden(true);
        viewFunction->setHidden(true);
        viewTrack->setFrame(QRectF(0, 0, 320, mark + 1));
        height = mark + 1;
    } else {
        imageViewLine->setHidden(true);
        imageViewArrow->setHidden(false);
        // The arrow is 8 high, so its lower edge meets the top of the strip.
        imageViewArrow->setFrame(QRectF(24, mark - 8, 16, 8));
        viewTrack->setFrame(QRectF(0, 0, 320, mark));
        viewFunction->setHidden(false);
        viewFunction->setFrame(QRectF(0, mark, 320, kStripHeight));
        height = mark + kStripHeight;
    }
    // Only the size changes; the row's position is kept, so laying it out again doesn't move it in
    // its list.
    setFrame(QRectF(frame().topLeft(), QSizeF(320, height)));
    viewDisableMask->setFrame(QRectF(0, 0, 320, height));
}

void UCColorRingRemoteCell::setEnable(bool enable)
{
    setUserInteractionEnabled(enable);
    viewDisableMask->setHidden(enable);
    // Views added to the row since build() would otherwise lie above the mask.
    viewDisableMask->raise();
}

void UCColorRingRemoteCell::showEditing(bool editing)
{
    imageViewRightIcon->setHidden(editing);
}

void UCColorRingRemoteCell::childEvent(QChildEvent* event)
{
    UCColorRingCell::childEvent(event);
    // The table's delete button is the one button placed on the row itself.
    if (event->added() && qobject_cast<Button*>(event->child()))
        event->child()->installEventFilter(this);
}

bool UCColorRingRemoteCell::eventFilter(QObject* watched, QEvent* event)
{
    // While the delete button shows, the status picture makes room.
    if (watched->parent() == this && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        showEditing(event->type() == QEvent::Show);
    // The event is only watched here; the base's answer decides whether it goes on to the button.
    return UCColorRingCell::eventFilter(watched, event);
}
