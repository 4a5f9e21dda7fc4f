/*
 * Lets the user slide to a second of a song, hear it from there and hand a 40-second range to the
 * studio as a track with start and end times. The slider's value is kept in currentTime, which the
 * 40-second check and the final slice both use. A one-second timer compares the player's position
 * with it. Finishing and going back each pause the player and cancel the timer.
 */
#include "studio/pages/CutMusicViewController.h"

#include "core/Global.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shell/IPush.h"
#include "shell/TopBar.h"
#include "studio/pages/CutSlider.h"
#include "studio/pages/PageRingDIY.h"
#include "studio/pages/PageRingDIYDelegate.h"

#include <cmath>

using plat::MediaTime;

CutMusicViewController::CutMusicViewController(QObject* parent) : PageBaseAlert(parent) {}

CutMusicViewController::~CutMusicViewController()
{
    mTimer.cancel();
}

void CutMusicViewController::viewDidLoad()
{
    PageBaseAlert::viewDidLoad();
    plat::View* v = view();
    const qreal h = Global::maxContentScreenHeight();
    v->setFrame(QRectF(0, 0, 320, h));
    backImageView = new plat::ImageView(v, QRectF(0, 50, 320, h - 50));
    backImageView->setImageNamed(Global::isIPhone5() ? QStringLiteral("cut_bg-568@2x.png") : QStringLiteral("cut_bg.png"));
    // The top bar gets popBackCutter, so that going back also silences the preview.
    TopBar::build(this, [this] { popBackCutter(); });
    lblTopTitle->setFrame(QRectF(60, 14, 200, 22));
    lblTopTitle->setText(mediaItem.title);

    lblHelp = new plat::Label(v, QRectF(20, 80, 280, 40));
    lblHelp->setFont(plat::Fonts::system(13));
    lblHelp->setTextColor(QColor(0x66, 0x66, 0x66));
    lblHelp->setAlignment(Qt::AlignCenter);
    lblHelp->setText(QStringLiteral("拖动滑块选择铃声开始的位置，截取40秒"));

    const qreal sliderY = Global::getSystemVersionFirstNumber() >= 7 ? 175 : 180;
    progressSlider = new CutSlider(v, QRectF(40, sliderY, 240, 40));
    progressSlider->setMinimumTrackImage(QString());
    progressSlider->setMaximumTrackImage(QString());
    progressSlider->setThumbImage(QStringLiteral("cut_btn_40s.png"));
    progressSlider->setThumbImage(QStringLiteral("cut_btn_40s_cl.png"), true);
    progressSlider->setContinuous(true);
    connect(progressSlider, &plat::Slider::valueChanged, this, &CutMusicViewController::updateValue);
    connect(progressSlider, &plat::Slider::touchDown, this, &CutMusicViewController::progressDown);
    connect(progressSlider, &plat::Slider::touchUp, this, &CutMusicViewController::progressUp);
    lblTime = new plat::Label(v, QRectF(47, sliderY - 20, 60, 21));
    lblTime->setFont(plat::Fonts::system(13));
    lblTime->setTextColor(QColor(0x32, 0x32, 0x32));
    lblTime->setAlignment(Qt::AlignCenter);
    lblTime->setText(QStringLiteral("00:00"));

    const auto button = [v](const QRectF& frame, const QString& title) {
        auto* b = new plat::Button(v, frame);
        b->setBackgroundImage(QStringLiteral("cellmenu_btn.png"));
        b->setBackgroundCaps(8, 8);
        b->setTitle(title);
        b->setTitleColor(QColor(0x32, 0x32, 0x32));
        b->setTitleColor(QColor(0x32, 0x32, 0x32), plat::Button::Highlighted);
        b->setFont(plat::Fonts::bold(15));
        return b;
    };
    btnListen = button(QRectF(40, sliderY + 80, 110, 40), QStringLiteral("试听"));
    btnListen->setTitleColor(Qt::white);
    btnListen->addTarget(plat::Action::of(this, &CutMusicViewController::clickListen));
    btnDone = button(QRectF(170, sliderY + 80, 110, 40), QStringLiteral("完成"));
    btnDone->setTitleColor(Qt::white);
    btnDone->addTarget(plat::Action::of(this, &CutMusicViewController::clickDone));

    m_player = new plat::MediaPlayer(this);
    m_player->replaceCurrentItem(plat::MediaPlayer::itemForFile(mediaItem.path));
    // A song that ends before its 40 seconds are up stops by itself, so the timer is ended here
    // too.
    m_player->setEnded([this] {
        mTimer.cancel();
        refreshListenButton();
    });
    progressSlider->setMinimumValue(0);
    // A song of 200 s allows starts from 0 to 160. One shorter than 40 s leaves the range 0 to 0,
    // so its slice can begin only at the start.
    progressSlider->setMaximumValue(float(std::max(mediaItem.seconds - kSliceSeconds, 0.0)));
    progressSlider->setValue(0);
}

void CutMusicViewController::updateValue()
{
    currentTime = progressSlider->value();
    // Full hours are dropped: 3725 s leaves 125, shown as 02:05.
    const int seconds = int(currentTime) % 3600;
    lblTime->setText(QString::asprintf("%02d:%02d", seconds / 60, seconds % 60));
    // The label rides above the thumb, kept on the screen.
    const qreal thumbX = progressSlider->x() + progressSlider->thumbRectForValue(currentTime).x();
    // Near the ends the label takes the fixed places 47 and 213. Between them, 30 is half the
    // label's width of 60, which puts its middle over the middle of the thumb.
    const qreal x = thumbX <= 20 ? 47 : thumbX >= 340 ? 213 : thumbX - 30 + progressSlider->thumbRectForValue(0).width() / 2;
    lblTime->setOrigin(QPointF(x, lblTime->y()));
}

void CutMusicViewController::progressDown()
{
    m_player->pause();
    refreshListenButton();
}

void CutMusicViewController::progressUp()
{
    initTimer();
    // The fraction is cut off, as clickDone does for the slice, so that listening starts where the
    // slice will: 12.7 gives 12.
    m_player->seekTo(MediaTime::make(qint64(progressSlider->value()), 1));
    m_player->play();
    refreshListenButton();
}

void CutMusicViewController::clickListen()
{
    initTimer();
    m_player->pause();
    m_player->seekTo(MediaTime::make(qint64(currentTime), 1));
    m_player->play();
    refreshListenButton();
}

void CutMusicViewController::refreshListenButton()
{
    // While the slice plays, a tap plays it again from its start.
    btnListen->setTitle(m_player->isPlaying() ? QStringLiteral("重听") : QStringLiteral("试听"));
}

void CutMusicViewController::initTimer()
{
    mTimer.cancel();
    mTimer = plat::MainThread::callEvery(this, 1000, [this] { scrollTimer(); });
    scrollTimer();
}

void CutMusicViewController::scrollTimer()
{
    const MediaTime now = m_player->currentTime();
    // A position that is not numeric cannot be compared and is skipped. With a start at 12 the
    // preview ends once the position reaches 52, and because the check runs once a second it can
    // overshoot a little.
    if (now.isNumeric() && now.seconds() - currentTime >= kSliceSeconds) {
        mTimer.cancel();
        m_player->pause();
        m_player->seekTo(MediaTime::zero());
        refreshListenButton();
    }
}

void CutMusicViewController::clickDone()
{
    m_player->pause();
    mTimer.cancel();
    refreshListenButton();
    auto track = std::make_shared<TrackInfo>();
    track->trkName = mediaItem.title;
    track->trkID = PageRingDIY::kLibrarySliceID;
    track->url = mediaItem.path;
    // The slice has whole seconds: 12.7 gives 12 to 52, even when the song ends sooner. The studio
    // shortens the range to the song's length when it mixes.
    const qint64 start = qint64(std::floor(currentTime));
    // Pairs with saveSetupCategory in the studio's onBtnSelMusicClick, since the music list has
    // set the picker's category in between.
    Global::resumeSetupCategory();
    if (_delegate)
        _delegate->Callback_doLoadTrack_startTime_endTime(track, MediaTime::make(start, 1),
                                                          MediaTime::make(start + kSliceSeconds, 1));
    // Back to the studio: on the DIY tab it is the bottom page; pushed, the
    // pages above it go and it stays.
    IPush* stack = IPush::_push();
    if (!stack)
        return;
    // A delegate that is null or no PageRingDIY gives null here, and the stack then goes back to
    // its root.
    auto* studio = dynamic_cast<PageRingDIY*>(_delegate);
    if (studio && !studio->isFromBottom)
        stack->doPopToViewController_animated(studio, true);
    else
        stack->doPopToRootViewControllerAnimated(true);
}

void CutMusicViewController::popBackCutter()
{
    m_player->pause();
    mTimer.cancel();
    PageBase::popBack();
}
