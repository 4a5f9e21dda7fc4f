#pragma once

#include "catalogue/pages/PageBaseAlert.h"
#include "platform/audio/MusicLibrary.h"
#include "platform/MainThread.h"

class CutSlider;
class PageRingDIYDelegate;
namespace plat {
class Button;
class ImageView;
class Label;
class MediaPlayer;
} // namespace plat

// Picks where a 40-second slice of a song begins: a slider over the song,
// listening from the chosen second (stopped after 40 s) and done, which
// hands the slice to the studio.
class CutMusicViewController : public PageBaseAlert
{
    Q_OBJECT
public:
    static constexpr int kSliceSeconds = 40;

    explicit CutMusicViewController(QObject* parent = nullptr);
    ~CutMusicViewController() override;

    void viewDidLoad() override;
    void setMediaItem(const plat::MusicLibrary::Item& item) { mediaItem = item; }
    void bindPageRingDIYDelegate(PageRingDIYDelegate* studio) { _delegate = studio; }

    void updateValue();
    void progressDown();
    void progressUp();
    void clickListen();
    void clickDone();
    void popBackCutter();
    void initTimer();
    void scrollTimer();

    plat::MusicLibrary::Item mediaItem;
    float currentTime = 0;
    plat::MediaPlayer* player() const { return m_player; }
    bool isTimerRunning() const { return mTimer.isPending(); }

    plat::ImageView* backImageView = nullptr;
    plat::Label* lblHelp = nullptr;
    plat::Button* btnListen = nullptr;
    plat::Button* btnDone = nullptr;
    plat::Label* lblTime = nullptr;
    CutSlider* progressSlider = nullptr;

private:
    void refreshListenButton();

    plat::MediaPlayer* m_player = nullptr;
    plat::DelayedCall mTimer;
    PageRingDIYDelegate* _delegate = nullptr;
};
