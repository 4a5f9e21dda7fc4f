/*
 * Slides an album view up over the main window and hands the chosen file to the caller as a loaded
 * picture. The album's folder is made and seeded with drawn pictures before the view opens on it.
 * The view lives until its closing animation ends, while the caller's receiver is only watched and
 * may die sooner.
 */
#include "platform/ImagePicker.h"

#include "platform/AtomicFile.h"
#include "platform/DeviceProfile.h"
#include "platform/ImageBytes.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/ui/Animation.h"
#include "platform/ui/PhotoAlbumView.h"
#include "platform/ui/Window.h"

#include <QDir>
#include <QPainter>
#include <QPointer>

namespace plat {

namespace {

// Draws a distinct picture for each n from 0 to 2: n picks the background and moves the disc,
// whose left edge falls at 40, 60 or 80.
QByteArray demoPicture(int n)
{
    static const QColor colours[] = {QColor(91, 168, 230), QColor(240, 160, 70), QColor(110, 190, 120)};
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(colours[n % 3]);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 190));
    painter.drawEllipse(QRectF(40 + 20 * n, 50, 90, 90));
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawRect(QRectF(0, 170, 240, 70));
    painter.end();
    return ImageBytes::encode(image, "JPG", 85);
}

} // namespace

bool ImagePicker::isSourceTypeAvailable(SourceType source)
{
    return source == SourceType::PhotoLibrary || DeviceProfile::hasCamera();
}

// Only a missing folder is filled, so pictures deleted from an existing album do not come back.
// The files are named IMG_0001.JPG to IMG_0003.JPG.
QString ImagePicker::picturesFolder()
{
    const QString folder = Paths::photoAlbumFolder();
    if (!QDir(folder).exists() && QDir().mkpath(folder)) {
        for (int n = 0; n < 3; ++n)
            AtomicFile::write(folder + QStringLiteral("/IMG_%1.JPG").arg(n + 1, 4, 10, QLatin1Char('0')),
                              demoPicture(n));
    }
    return folder;
}

void ImagePicker::pick(SourceType, QObject* receiver, Chosen done)
{
    const QPointer<QObject> guard(receiver);
    Window* window = Window::main();
    if (!window) {
        // Posted rather than called here, so that done runs after pick has returned, as it does
        // when the album is shown.
        MainThread::post(receiver, [done] { done(QImage()); });
        return;
    }
    auto* album = new PhotoAlbumView(picturesFolder());
    window->addView(album, Window::Level::ActionSheetMask);
    const qreal height = Window::screenHeight();
    // The view starts one screen height down, just out of sight, and slides up to the top.
    album->setOrigin(QPointF(0, height));
    Animation::origin(album, QPointF(0, 0), 0.3);
    QObject::connect(album, &PhotoAlbumView::finished, album, [album, guard, done, height](const QString& file) {
        // The view stays on screen while it slides away; without this it could still take touches
        // during that time.
        album->setUserInteractionEnabled(false);
        Animation::origin(album, QPointF(0, height), 0.3, Animation::Curve::EaseInOut,
                          [album](bool) { album->deleteLater(); });
        // Stays null when the file name is empty or the file cannot be loaded; done gets it either
        // way.
        QImage picture;
        if (!file.isEmpty())
            picture.load(file);
        if (guard)
            done(picture);
    });
}

} // namespace plat
