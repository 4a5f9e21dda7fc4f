/*
 * Builds a photo picker over the whole window: a title bar with a cancel button above a scrolling
 * grid of thumbnails. The constructor does all the work: it lists the folder once, sorts the
 * files, and decodes each thumbnail before it returns, so a big folder takes longer to open. Photo
 * taps and cancel both end in finish, which emits the one result.
 */
#include "platform/ui/PhotoAlbumView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <QCollator>
#include <QDir>
#include <QImageReader>

#include <algorithm>

namespace plat {

namespace {

constexpr qreal kBarHeight = 44;

// A square thumbnail cut from the middle of the picture, decoded small.
QPixmap thumbnail(const QString& file, int side)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Scales so that the shorter side equals side: 4000x3000 with side 157 is decoded at about
    // 209x157, and the crop below starts at x = 26.
    if (full.isValid() && !full.isEmpty())
        reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    const QImage image = reader.read();
    if (image.isNull())
        return QPixmap();
    // A picture whose size wasn't known beforehand comes unscaled and may be smaller than the
    // square; the intersection then keeps the copy from adding pixels outside it.
    const QRect middle((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    return QPixmap::fromImage(image.copy(middle.intersected(image.rect())));
}

} // namespace

PhotoAlbumView::PhotoAlbumView(const QString& folder, QWidget* parent)
    : View(parent, QRectF(0, 0, Window::screenWidth, Window::screenHeight()))
{
    setBackgroundColor(Qt::white);
    const qreal top = Window::statusBarHeight;
    auto* bar = new View(this, QRectF(0, 0, Window::screenWidth, top + kBarHeight));
    bar->setBackgroundColor(QColor(248, 248, 248));
    auto* line = new View(bar, QRectF(0, top + kBarHeight - 1, Window::screenWidth, 1));
    line->setBackgroundColor(QColor(200, 200, 200));
    lblTitle = new Label(bar, QRectF(80, top, 160, kBarHeight));
    lblTitle->setFont(Fonts::bold(17));
    lblTitle->setTextColor(Qt::black);
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setText(QStringLiteral("相机胶卷"));
    btnCancel = new Button(bar, QRectF(250, top, 64, kBarHeight));
    btnCancel->setTitle(QStringLiteral("取消"));
    btnCancel->setTitleColor(QColor(0, 122, 255));
    btnCancel->setTitleColor(QColor(0, 122, 255, 90), Button::Highlighted);
    btnCancel->setFont(Fonts::system(17));
    connect(btnCancel, &Button::tapped, this, [this] { finish(QString()); });

    const qreal gridTop = top + kBarHeight;
    scrollPhotos = new ScrollView(this, QRectF(0, gridTop, Window::screenWidth, frame().height() - gridTop));
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png")}, QDir::Files | QDir::Readable);
    for (const QFileInfo& entry : entries)
        m_files << entry.absoluteFilePath();
    QCollator collator;
    collator.setNumericMode(true);
    // Numeric mode puts IMG_9 before IMG_10. The sort must come before the grid is built, since
    // tags and cells follow the order of m_files.
    std::sort(m_files.begin(), m_files.end(), collator);

    // The gaps lie only between columns: a width of 320 gives (320 - 3 * 2) / 4 = 78.5.
    const qreal side = (Window::screenWidth - (kColumns - 1) * kGap) / kColumns;
    for (int i = 0; i < m_files.size(); ++i) {
        const QRectF cell((side + kGap) * (i % kColumns), kGap + (side + kGap) * (i / kColumns), side, side);
        auto* picture = new ImageView(scrollPhotos->contentView(), cell);
        picture->setBackgroundColor(QColor(230, 230, 230));
        picture->setImage(thumbnail(m_files.at(i), int(side * 2)));
        // Made after the picture in the same parent, the button lies on top of it and gets the
        // tap. A file that fails to decode still has its cell and can be chosen.
        auto* tap = new Button(scrollPhotos->contentView(), cell);
        tap->setTag(i);
        const QString file = m_files.at(i);
        connect(tap, &Button::tapped, this, [this, file] { finish(file); });
        m_cells << tap;
    }
    // Rounds up, so 5 photos make (5 + 3) / 4 = 2 rows and none make 0.
    const int rows = int((m_files.size() + kColumns - 1) / kColumns);
    scrollPhotos->setContentSize(QSizeF(Window::screenWidth, kGap + rows * (side + kGap)));
    lblEmpty = new Label(this, QRectF(0, gridTop + 120, Window::screenWidth, 24));
    lblEmpty->setFont(Fonts::system(17));
    lblEmpty->setTextColor(QColor(150, 150, 150));
    lblEmpty->setAlignment(Qt::AlignCenter);
    lblEmpty->setText(QStringLiteral("没有照片"));
    lblEmpty->setHidden(!m_files.isEmpty());
}

void PhotoAlbumView::finish(const QString& file)
{
    // A second tap while the picker slides away chooses nothing more.
    if (m_done)
        return;
    // Set before the signal, so a slot that leads back here can't emit a second time.
    m_done = true;
    emit finished(file);
}

} // namespace plat
