#include "catalogue/ActivityInfo.h"
#include "core/Global.h"
#include "navigation/MainViewController.h"
#include "navigation/QzMenuController.h"
#include "navigation/RootViewController.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Window.h"
#include "platform/UserDefaults.h"
#include "studio/pages/CutMusicViewController.h"
#include "studio/pages/CutSlider.h"
#include "studio/pages/PageRingDIY.h"
#include "tests/studio/StudioFixtures.h"
#include "tests/support/AppScenario.h"
#include "tests/support/Dialogs.h"
#include "tests/support/RenderToPng.h"
#include "tests/support/ScenarioFixture.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using test::waitUntil;

namespace {

constexpr double kTakeHz = 440.0;
constexpr double kBackgroundHz = 1000.0;
constexpr int kTakeAmplitude = 8000;
constexpr int kBackgroundAmplitude = 6000;

int16_t sine(double hz, int amplitude, qint64 frame, int rate = 44100)
{
    return int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(frame) / rate)));
}

// The amplitude of one frequency in samples[from, to) (Goertzel).
double amplitudeAt(const std::vector<int16_t>& samples, qint64 from, qint64 to, double hz, int rate)
{
    const double w = 2 * M_PI * hz / rate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (qint64 i = from; i < to; ++i) {
        const double s0 = samples[size_t(i)] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2 * std::sqrt(std::max(0.0, power)) / double(to - from);
}

class StudioControls : public test::ScenarioFixture
{
protected:
    // The whole program recording from a 440 Hz feed, on the DIY tab with its help closed.
    PageRingDIY* openDiyTab(const QString& feed = QString())
    {
        const QString voice = feeds.filePath(QStringLiteral("voice.wav"));
        studiotest::writeWav(voice, studiotest::stereo(44100 * 60, [](qint64 i) { return sine(kTakeHz, kTakeAmplitude, i); }));
        app.setProfileValue(QStringLiteral("recorderFeed"), feed.isEmpty() ? voice : feed);
        if (!app.launchSignedIn() || !app.waitForNoLoading())
            return nullptr;
        app.tap(app.home()->btnDIY);
        auto* s = qobject_cast<PageRingDIY*>(app.hub()->getRingDiyController());
        if (s && s->viewHelp->isVisible())
            app.tap(s->viewHelp);
        return s;
    }

    QzMenuController* menu() { return app.hub()->getMenuController(); }
    bool menuOpen() { return menu()->menuFlag() & QzMenuController::ShowingLeft; }

    // A finger drags the home page to the right, as to open the side menu.
    void panHome() { app.drag(app.home()->view(), QPointF(20, 200), QPointF(220, 200), 1000); }

    // A finger takes the slider's thumb to the value.
    void slideTo(plat::Slider* slider, float value)
    {
        app.drag(slider, slider->thumbRectForValue(slider->value()).center(), slider->thumbRectForValue(value).center(),
                 300);
    }

    QTemporaryDir feeds;
};

TEST_F(StudioControls, TheMenuButtonRestsWhileATakeRecordsOnTheDiyTab)
{
    PageRingDIY* s = openDiyTab();
    ASSERT_NE(s, nullptr);
    plat::Button* menuButton = app.home()->btnMenu();
    EXPECT_TRUE(menuButton->isEnabled());
    app.tap(s->btnBottomLeft);
    app.advance(100);
    ASSERT_TRUE(s->isRecording());
    EXPECT_FALSE(menuButton->isEnabled());
    app.advance(1000);
    app.tap(menuButton);
    EXPECT_FALSE(menuOpen());
    EXPECT_TRUE(s->isRecording()) << "the take goes on";
    app.tap(s->btnStop);
    EXPECT_EQ(s->recordTracks.size(), 1);
    EXPECT_EQ(s->currentPhase, PageRingDIY::PhasePlayback);
    EXPECT_TRUE(menuButton->isEnabled());
    // Listening ends in phase 4: the menu stays usable.
    app.advance(qint64(s->player()->duration().seconds() * 1000) + 100);
    EXPECT_EQ(s->currentPhase, PageRingDIY::PhaseRecordDone);
    EXPECT_TRUE(menuButton->isEnabled());
    app.tap(menuButton);
    EXPECT_TRUE(menuOpen());
}

TEST_F(StudioControls, OpeningTheSideMenuDuringATakeKeepsWhatWasRecorded)
{
    PageRingDIY* s = openDiyTab();
    ASSERT_NE(s, nullptr);
    app.tap(s->btnBottomLeft);
    app.advance(100);
    ASSERT_TRUE(s->isRecording());
    app.advance(1500);
    panHome();
    ASSERT_TRUE(menuOpen());
    // The take is finished and kept; the studio waits with it.
    EXPECT_FALSE(s->isRecording());
    EXPECT_EQ(s->recorder(), nullptr);
    ASSERT_EQ(s->recordTracks.size(), 1);
    EXPECT_NEAR(s->recordTracks.at(0)->sourceDuration().seconds(), 1.5, 0.1);
    EXPECT_EQ(s->currentPhase, PageRingDIY::PhaseRecordDone);
    EXPECT_FALSE(s->btnPlayback->isHidden());
    EXPECT_TRUE(app.home()->btnMenu()->isEnabled());
    EXPECT_EQ(s->_recordTimeSpace, QStringLiteral("0|1"));

    // Back from the menu, the take is heard in the mix.
    menu()->showRootController(false);
    app.tap(s->btnPlayback);
    EXPECT_EQ(s->currentPhase, PageRingDIY::PhasePlayback);
    ASSERT_TRUE(s->mixer());
    EXPECT_EQ(s->mixer()->tracks().size(), 1) << "no background: the take alone";
}

TEST_F(StudioControls, AMissingMicrophoneGoesBackToThePhaseBeforeWithTheMessage)
{
    PageRingDIY* s = openDiyTab(feeds.filePath(QStringLiteral("no-such-microphone.wav")));
    ASSERT_NE(s, nullptr);
    app.tap(s->btnBottomLeft);
    app.advance(100);
    EXPECT_TRUE(test::alertSays(QStringLiteral("录音输入文件无法读取")));
    EXPECT_EQ(s->recorder(), nullptr);
    // Playing the background, as before the take: record shown, stop hidden.
    EXPECT_EQ(s->currentPhase, PageRingDIY::PhasePlaying);
    EXPECT_FALSE(s->btnBottomLeft->isHidden());
    EXPECT_TRUE(s->btnStop->isHidden());
    EXPECT_TRUE(s->player()->isPlaying());
    EXPECT_TRUE(app.home()->btnMenu()->isEnabled());
    EXPECT_TRUE(s->_recordTimeSpace.isEmpty()) << "no take began";
    // The finish button that a take would have enabled stays hidden and off.
    app.advance(500);
    EXPECT_TRUE(s->btnBottomRight->isHidden());
    EXPECT_FALSE(s->btnBottomRight->isEnabled());
}

TEST_F(StudioControls, AStudioNameFromOutsideIsBounded)
{
    ASSERT_TRUE(app.launchSignedIn());
    ASSERT_TRUE(app.waitForNoLoading());
    // A web page's "openDiy" with a name of ten million characters.
    auto track = std::make_shared<TrackInfo>();
    track->trkID = 5;
    track->trkName = QString(10 * 1024 * 1024, u'铃');
    app.hub()->gotoDIYByTrack(track);
    auto* s = qobject_cast<PageRingDIY*>(app.hub()->getRingDiyController());
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->_trk);
    EXPECT_EQ(s->_trk->trkName.size(), PageRingDIY::kMaxNameLength);
    EXPECT_EQ(s->btnSelMusic->title().size(), PageRingDIY::kMaxNameLength);
}

TEST_F(StudioControls, TheVolumeSliderSetsTheBackgroundAndLeavesTheMenuAlone)
{
    PageRingDIY* s = openDiyTab();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->viewVolume->isHidden());
    app.tap(s->btnVolume);
    ASSERT_FALSE(s->viewVolume->isHidden());
    EXPECT_EQ(s->lblVolume->text(), QStringLiteral("背景音量 100%"));
    EXPECT_FLOAT_EQ(s->sliderVolume->value(), 1.0f);
    slideTo(s->sliderVolume, 0.5f);
    EXPECT_NEAR(s->backVolume, 0.5, 0.02);
    EXPECT_EQ(s->lblVolume->text(), QStringLiteral("背景音量 %1%").arg(qRound(s->backVolume * 100)));
    EXPECT_FALSE(menuOpen()) << "the slider's drag is not the menu's";
    test::renderToPng(app.window(), QStringLiteral("studio-volume-panel"));

    // What is heard while recording: the background at the slider's volume.
    app.tap(s->btnBottomLeft);
    app.advance(100);
    ASSERT_TRUE(s->isRecording());
    ASSERT_TRUE(s->player()->currentItem());
    EXPECT_NEAR(s->player()->currentItem()->tracks.at(0).volume, s->backVolume, 1e-6);
    // A move while the background plays is heard at once, from where it was.
    app.advance(1000);
    slideTo(s->sliderVolume, 0.25f);
    EXPECT_NEAR(s->player()->currentItem()->tracks.at(0).volume, s->backVolume, 1e-6);
    EXPECT_NEAR(s->player()->currentTime().seconds(), 1.0, 0.05);
    EXPECT_TRUE(s->player()->isPlaying());
    panHome();
    EXPECT_TRUE(menuOpen()) << "the menu's gestures are back once the slider is released";
}

// A 40-second slice of a 1 kHz song under a 440 Hz take: filed at half volume,
// the song is at half its amplitude and the take as loud as at full volume.
TEST_F(StudioControls, TheFiledMixHasTheBackgroundAtTheSlidersVolumeAndTheTakesUnchanged)
{
    PageRingDIY* s = openDiyTab();
    ASSERT_NE(s, nullptr);
    const QString song = feeds.filePath(QStringLiteral("song.wav"));
    ASSERT_TRUE(studiotest::writeWav(
        song, studiotest::stereo(44100 * 45, [](qint64 i) { return sine(kBackgroundHz, kBackgroundAmplitude, i); })));
    // What the cutter hands over for the slice [0 s, 40 s].
    auto slice = std::make_shared<TrackInfo>();
    slice->trkName = QStringLiteral("一千赫");
    slice->trkID = PageRingDIY::kLibrarySliceID;
    slice->url = song;
    s->Callback_doLoadTrack_startTime_endTime(slice, plat::MediaTime::make(0, 1), plat::MediaTime::make(40, 1));
    ASSERT_TRUE(s->player()->hasItem());

    app.tap(s->btnVolume);
    slideTo(s->sliderVolume, 0.5f);
    s->sliderVolume->setValue(0.5f); // exactly half, as a finger could not
    s->volumeValueUpdate();
    app.tap(s->btnVolume);

    app.tap(s->btnBottomLeft);
    app.advance(100);
    ASSERT_TRUE(s->isRecording());
    app.advance(3000);
    app.tap(s->btnStop);
    ASSERT_EQ(s->recordTracks.size(), 1);
    app.tap(s->btnBottomRight);
    app.advance(100);
    app.advance(100);
    ASSERT_TRUE(waitUntil([&] { return s->isCompressed && !s->compressAlert(); }, 60000));
    ASSERT_TRUE(s->_curSelTrk);

    // A ring-back tone: A-law at 8 kHz, one channel.
    const std::vector<int16_t> filed = studiotest::decodeWithFfmpeg(s->_curSelTrk->targetFilePath, 8000, 1);
    ASSERT_GT(filed.size(), size_t(8000 * 39));
    const double takeStart = s->recordTracks.at(0)->targetStart().seconds();
    const qint64 inTakeFrom = qint64((takeStart + 0.5) * 8000), inTakeTo = qint64((takeStart + 2.5) * 8000);
    const qint64 afterFrom = 10 * 8000, afterTo = 30 * 8000;
    // The song alone, then under the take: half its amplitude both times.
    EXPECT_NEAR(amplitudeAt(filed, afterFrom, afterTo, kBackgroundHz, 8000), 0.5 * kBackgroundAmplitude,
                0.05 * kBackgroundAmplitude);
    EXPECT_NEAR(amplitudeAt(filed, inTakeFrom, inTakeTo, kBackgroundHz, 8000), 0.5 * kBackgroundAmplitude,
                0.05 * kBackgroundAmplitude);
    // The take at its own mix level (twice the recorded), not scaled.
    EXPECT_NEAR(amplitudeAt(filed, inTakeFrom, inTakeTo, kTakeHz, 8000), 2.0 * kTakeAmplitude, 0.05 * kTakeAmplitude);
    EXPECT_LT(amplitudeAt(filed, afterFrom, afterTo, kTakeHz, 8000), 100);
}

TEST_F(StudioControls, AHeadsetChangeDrivesTheLabelAndTheReplay)
{
    PageRingDIY* s = openDiyTab();
    ASSERT_NE(s, nullptr);
    plat::AudioSession* session = plat::AudioSession::instance();
    EXPECT_EQ(s->lblHeadset->text(), QStringLiteral("请插入耳机"));
    EXPECT_EQ(s->imgHeadset->imageName(), QStringLiteral("newdiy_icon_ej2.png"));
    test::renderToPng(app.window(), QStringLiteral("studio-headset-out"));
    session->fireRouteChange(QStringLiteral("Headphone"));
    app.advance(0);
    EXPECT_EQ(s->lblHeadset->text(), QStringLiteral("耳机模式"));
    EXPECT_EQ(s->imgHeadset->imageName(), QStringLiteral("newdiy_icon_ej.png"));
    test::renderToPng(app.window(), QStringLiteral("studio-headset-in"));

    // Pulled out during a take: the player stops as on the phone, and the
    // studio plays on 0.1 s later.
    app.tap(s->btnBottomLeft);
    app.advance(100);
    ASSERT_TRUE(s->isRecording());
    ASSERT_TRUE(s->player()->isPlaying());
    app.advance(500);
    session->fireRouteChange(QStringLiteral("Speaker"));
    app.advance(0);
    EXPECT_EQ(s->lblHeadset->text(), QStringLiteral("请插入耳机"));
    EXPECT_FALSE(s->player()->isPlaying());
    app.advance(99);
    EXPECT_FALSE(s->player()->isPlaying());
    app.advance(1);
    EXPECT_TRUE(s->player()->isPlaying());
    EXPECT_TRUE(s->isRecording());

    // In phase 4 nothing is told to play.
    app.tap(s->btnStop);
    app.advance(qint64(s->player()->duration().seconds() * 1000) + 100);
    ASSERT_EQ(s->currentPhase, PageRingDIY::PhaseRecordDone);
    session->fireRouteChange(QStringLiteral("HeadsetInOut"));
    app.advance(200);
    EXPECT_EQ(s->lblHeadset->text(), QStringLiteral("耳机模式"));
    EXPECT_FALSE(s->player()->isPlaying());
}

// Phases 4 and 5 as a person sees them: the microphone stays, the call to
// speak goes, the record-again button fades in, and 试听 says it plays.
TEST_F(StudioControls, AfterATakeTheMicrophoneStaysAndListeningShowsItself)
{
    PageRingDIY* s = openDiyTab();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->btnSelMusic->isEnabled()) << "on the DIY tab the background can be chosen";
    app.tap(s->btnBottomLeft);
    app.advance(100);
    app.advance(2000);
    EXPECT_FALSE(s->btnSelMusic->isEnabled());
    app.tap(s->btnStop);
    ASSERT_EQ(s->currentPhase, PageRingDIY::PhasePlayback);
    EXPECT_TRUE(s->speekImageView->isHidden());
    EXPECT_FALSE(s->btnRecord->isHidden());
    EXPECT_FALSE(s->btnRecordRedo->isHidden());
    EXPECT_EQ(s->btnPlayback->currentTitle(), QStringLiteral("重听"));
    EXPECT_TRUE(s->btnSelMusic->isEnabled());
    test::renderToPng(app.window(), QStringLiteral("studio-listening-playing"));
    app.advance(qint64(s->player()->duration().seconds() * 1000) + 100);
    ASSERT_EQ(s->currentPhase, PageRingDIY::PhaseRecordDone);
    EXPECT_EQ(s->btnPlayback->currentTitle(), QStringLiteral("试听"));
    test::renderToPng(app.window(), QStringLiteral("studio-take-done"));
}

TEST_F(StudioControls, AppearingMarksTheFeatureGuideSeen)
{
    ASSERT_TRUE(app.launchSignedIn());
    ASSERT_TRUE(app.waitForNoLoading());
    plat::UserDefaults::remove(Global::kLastCurVersionKey);
    ASSERT_TRUE(Global::hasShowNewFeatures());
    app.tap(app.home()->btnDIY);
    EXPECT_EQ(plat::UserDefaults::stringValue(Global::kLastCurVersionKey), Global::version());
    EXPECT_FALSE(Global::hasShowNewFeatures());
}

// Pushed in custom mode the background is the studio's own; on the DIY tab
// and in activity mode it can be chosen.
TEST_F(StudioControls, PushedInCustomModeTheBackgroundButtonIsOff)
{
    ASSERT_TRUE(app.launchSignedIn());
    ASSERT_TRUE(app.waitForNoLoading());
    app.hub()->gotoDIYByCustomDiy();
    ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
    auto* s = qobject_cast<PageRingDIY*>(app.hub()->getRingDiyController());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(PageRingDIY::diyMode(), PageRingDIY::CustomMode);
    EXPECT_FALSE(s->btnSelMusic->isEnabled());
}

// The pixels of a widget drawn alone, its children left out.
QImage drawnAlone(QWidget* w)
{
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// Where two drawings of the same size differ, or where the first is not clear.
QRect inkBetween(const QImage& drawn, const QImage& without = QImage())
{
    QRect ink;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (without.isNull() ? qAlpha(drawn.pixel(x, y)) != 0 : drawn.pixel(x, y) != without.pixel(x, y))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// Where a button's title is drawn: its drawing with and without it.
QRect titleInk(plat::Button* button)
{
    const QString title = button->title();
    const QImage with = drawnAlone(button);
    button->setTitle(QString());
    const QImage without = drawnAlone(button);
    button->setTitle(title);
    return inkBetween(with, without);
}

// The studio's help as it shows, at twice the points.
QImage helpAsShown(PageRingDIY* s)
{
    QImage image(s->viewHelp->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    s->viewHelp->render(&painter);
    return image;
}

// Every text of the studio under its help (labels, button titles) lies where
// the help picture is plain: no callout, arrow or hint is drawn over it.
void expectHelpLeavesTheTextsClear(PageRingDIY* s)
{
    const QImage image = helpAsShown(s);
    const qreal ratio = image.devicePixelRatio();
    const QRgb plain = image.pixel(QPoint(4, 4) * ratio);
    int texts = 0;
    auto expectClear = [&](QWidget* w, const QRect& ink, const QString& what) {
        if (ink.isEmpty())
            return;
        ++texts;
        const QPointF at = w->mapTo(s->view(), QPointF()) - s->viewHelp->mapTo(s->view(), QPointF());
        const QRectF shown = QRectF(ink).translated(at);
        const QRect pixels = QRectF(shown.topLeft() * ratio, shown.size() * ratio).toAlignedRect() & image.rect();
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                if (image.pixel(x, y) != plain) {
                    ADD_FAILURE() << "the help draws over \"" << what.toStdString() << "\" at (" << x / ratio << ", "
                                  << y / ratio << ")";
                    return;
                }
    };
    for (plat::Label* label : s->view()->findChildren<plat::Label*>())
        if (label->isVisible() && !s->viewHelp->isAncestorOf(label) && !label->text().isEmpty())
            expectClear(label, inkBetween(drawnAlone(label)), label->text());
    for (plat::Button* button : s->view()->findChildren<plat::Button*>())
        if (button->isVisible() && !s->viewHelp->isAncestorOf(button) && !button->title().isEmpty())
            expectClear(button, titleInk(button), button->title());
    EXPECT_GE(texts, 3) << "the background bar's title, the record button's and the times";
}

// The help's dashed frame lies on the finish button's top edge, where the
// button shows once a take is recorded.
void expectHelpFramesTheFinishButton(PageRingDIY* s)
{
    const QImage image = helpAsShown(s);
    const QRectF button(s->btnBottomRight->mapTo(s->view(), QPointF()) - s->viewHelp->mapTo(s->view(), QPointF()),
                        s->btnBottomRight->size());
    int lit = 0;
    int along = 0;
    // Inside the rounded corners; the stroke may fall on either side of the edge.
    for (qreal x = button.left() + 8; x < button.right() - 8; x += 0.5) {
        ++along;
        for (qreal dy : {-1.0, -0.5, 0.0, 0.5, 1.0})
            if (qGray(image.pixel(QPointF(x * 2, (button.top() + dy) * 2).toPoint())) > 150) {
                ++lit;
                break;
            }
    }
    EXPECT_GT(lit, along / 3) << "the dashed frame lies on the finish button";
}

// Where the help's arrow to the finish button leaves (its top) and ends
// (its tip), in points: followed up from just above the button's top edge
// along the lit pixels nearest the last ones.
struct Arrow
{
    qreal top = -1;
    qreal tip = -1;
};

Arrow finishArrow(PageRingDIY* s)
{
    const QImage image = helpAsShown(s);
    const QRectF button(s->btnBottomRight->mapTo(s->view(), QPointF()) - s->viewHelp->mapTo(s->view(), QPointF()),
                        s->btnBottomRight->size());
    const auto lit = [&](qreal x, qreal y) { return qGray(image.pixel(QPointF(x * 2, y * 2).toPoint())) > 150; };
    Arrow arrow;
    qreal x = -1;
    // Clear of the frame's stroke.
    for (qreal y = button.top() - 2.5; y > 0; y -= 0.5) {
        const qreal from = x < 0 ? button.left() : x - 2;
        const qreal to = x < 0 ? button.right() : x + 2;
        qreal found = -1;
        for (qreal at = from; at <= to; at += 0.5)
            if (lit(at, y) && (found < 0 || std::abs(at - x) < std::abs(found - x)))
                found = at;
        if (found < 0 && x >= 0)
            break;
        if (found < 0)
            continue;
        if (x < 0)
            arrow.tip = y;
        arrow.top = y;
        x = found;
    }
    return arrow;
}

// The arrow ends just above the finish button's frame.
void expectArrowEndsAtTheFinishButton(PageRingDIY* s, const Arrow& arrow)
{
    const qreal top = (s->btnBottomRight->mapTo(s->view(), QPointF()) - s->viewHelp->mapTo(s->view(), QPointF())).y();
    ASSERT_GE(arrow.tip, 0) << "no arrow above the finish button";
    EXPECT_LT(top - arrow.tip, 10) << "the arrow ends " << top - arrow.tip << " points above the finish button";
}

} // namespace

// The help's callouts on both screens, on the DIY tab and in an activity's
// studio, lie beside the page's texts, not over them; the finish callout's
// arrow runs from under its text to the finish button wherever the button is.
TEST(StudioHelpPicture, ShowsOnBothScreensBesideThePagesTexts)
{
    for (int height : {480, 568}) {
        SCOPED_TRACE(height);
        test::AppScenario app;
        app.setProfileValue(QStringLiteral("screenHeight"), height);
        ASSERT_TRUE(app.launchSignedIn());
        ASSERT_TRUE(app.waitForNoLoading());
        app.tap(app.home()->btnDIY);
        auto* s = qobject_cast<PageRingDIY*>(app.hub()->getRingDiyController());
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->viewHelp->isVisible());
        test::renderToPng(app.window(), QStringLiteral("studio-help-%1").arg(height));
        expectHelpLeavesTheTextsClear(s);
        expectHelpFramesTheFinishButton(s);
        const Arrow onTab = finishArrow(s);
        expectArrowEndsAtTheFinishButton(s, onTab);
        app.tap(s->viewHelp);
        ASSERT_TRUE(waitUntil([&] { return s->viewHelp->isHidden(); }));

        auto activity = std::make_shared<ActivityInfo>();
        activity->actid = 1;
        activity->name = QStringLiteral("我的铃声我做主");
        activity->status = 1;
        app.hub()->gotoDIYByActivityWith(QVariant::fromValue(activity));
        ASSERT_TRUE(app.waitForTopPage(QStringLiteral("PageRingDIY")));
        ASSERT_EQ(PageRingDIY::diyMode(), PageRingDIY::ActivityMode);
        app.tap(s->btnHelp);
        ASSERT_TRUE(waitUntil([&] { return s->viewHelp->isVisible() && s->viewHelp->alpha() == 1.0; }));
        test::renderToPng(app.window(), QStringLiteral("studio-help-activity-%1").arg(height));
        expectHelpLeavesTheTextsClear(s);
        expectHelpFramesTheFinishButton(s);
        const Arrow pushed = finishArrow(s);
        expectArrowEndsAtTheFinishButton(s, pushed);
        EXPECT_NEAR(pushed.top, onTab.top, 1) << "the arrow leaves from under its callout, as on the tab";
    }
}
