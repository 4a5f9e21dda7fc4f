/*
 * Turns the phone's music library into rows of the base page's list and opens the cutter on the
 * song whose menu button is tapped. Each row's id is its place in mediaItems plus one, and that id
 * leads back from the row to the library item, so the order of mediaItems must not change while
 * rows exist. Opening the cutter and going back both stop the preview first.
 */
#include "studio/pages/IPodMusicViewController.h"

#include "core/FileDateUtil.h"
#include "core/Global.h"
#include "platform/ui/Label.h"
#include "playback/PlayUtil.h"
#include "shell/IPush.h"
#include "shell/TopBar.h"
#include "studio/pages/CutMusicViewController.h"
#include "studio/pages/SelMusicViewController.h"

IPodMusicViewController::IPodMusicViewController(QObject* parent) : PageBaseAlert(parent) {}

void IPodMusicViewController::viewDidLoad()
{
    PageBaseAlert::viewDidLoad();
    const qreal h = Global::maxContentScreenHeight();
    view()->setFrame(QRectF(0, 0, 320, h));
    TopBar::build(this, [this] { popBackLibrary(); });
    lblTopTitle->setFrame(QRectF(60, 14, 200, 22));
    lblTopTitle->setText(QStringLiteral("本地音乐"));
    makeTable(view(), QRectF(0, 50, 320, h - 50), 0, false);
    // A preview plays the song's own file.
    _isRecord = true;

    // The studio does not take this category for a kind of work and keeps the one it had.
    Global::setSetupCategory(SelMusicViewController::kSetupCategory);
    mediaItems = plat::MusicLibrary::items();
    qint64 id = 1;
    for (const plat::MusicLibrary::Item& item : mediaItems) {
        auto row = std::make_shared<TrackInfo>();
        row->trkID = id++;
        row->trkName = item.title;
        row->artName = item.artist;
        row->type = 3;
        row->targetFilePath = item.path;
        row->url = item.path;
        row->m4rplaytime = QString::number(int(item.seconds));
        // The row shows the song's size, in whole kilobytes as a work's is kept.
        row->ringm4rsize = QString::number(FileDateUtil::getFileSizeWithPath(item.path) / 1024);
        // A side of 40 points becomes 80 pixels at most, with the picture's proportions kept.
        if (!item.artwork.isNull())
            row->IMG = item.artwork.scaled(int(kArtworkSide * 2), int(kArtworkSide * 2), Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation);
        _listData.append(QVariant::fromValue(row));
    }
    baseTableView->reloadData();
}

void IPodMusicViewController::CallbackOnClickWithButtonTitle_title(ZETCellMenu*, const QString&)
{
    PlayUtil::stop();
    const int row = _lastRowIdx - 1;
    const TrackInfoPtr track = trackAt(row);
    // Ids run from 1 to the number of items, so this test keeps the index id - 1 below within the
    // list.
    if (!track || track->trkID < 1 || track->trkID > mediaItems.size())
        return;
    cutMusicViewController = new CutMusicViewController(nullptr);
    cutMusicViewController->setMediaItem(mediaItems.at(int(track->trkID - 1)));
    cutMusicViewController->bindPageRingDIYDelegate(_delegate);
    cutMusicViewController->view()->setFrame(QRectF(0, 0, 320, Global::maxContentScreenHeight()));
    if (IPush* stack = IPush::_push())
        stack->doPushViewController_animated(cutMusicViewController, true);
}

void IPodMusicViewController::popBackLibrary()
{
    PlayUtil::stop();
    PageBase::popBack();
}
