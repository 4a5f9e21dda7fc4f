#include "ImagePicker.h"

#include "AtomicFile.h"
#include "DeviceProfile.h"
#include "MainThread.h"
#include "Paths.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QPointer>

namespace plat {

namespace {

ImagePicker::Chooser& chooser()
{
    static ImagePicker::Chooser fn;
    return fn;
}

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
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return jpeg;
}

} // namespace

bool ImagePicker::isSourceTypeAvailable(SourceType source)
{
    return source == SourceType::PhotoLibrary || DeviceProfile::hasCamera();
}

QString ImagePicker::picturesFolder()
{
    const QString folder = Paths::home() + QStringLiteral("/Pictures");
    if (!QDir(folder).exists() && QDir().mkpath(folder)) {
        for (int n = 0; n < 3; ++n)
            AtomicFile::write(folder + QStringLiteral("/IMG_%1.JPG").arg(n + 1, 4, 10, QLatin1Char('0')),
                              demoPicture(n));
    }
    return folder;
}

void ImagePicker::pick(QWidget* parent, SourceType, QObject* receiver, Chosen done)
{
    const QPointer<QObject> guard(receiver);
    auto finish = [guard, done](const QString& file) {
        QImage picture;
        if (!file.isEmpty())
            picture.load(file);
        if (guard)
            done(picture);
    };
    const QString folder = picturesFolder();
    if (chooser()) {
        const QString file = chooser()(folder);
        MainThread::post(receiver, [finish, file] { finish(file); });
        return;
    }
    auto* dialog = new QFileDialog(parent ? parent->window() : nullptr, QString(), folder,
                                   QStringLiteral("Images (*.png *.jpg *.jpeg *.JPG *.PNG)"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [finish](const QString& file) { finish(file); });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [finish] { finish(QString()); });
    dialog->open();
}

void ImagePicker::setChooserForTesting(Chooser fn)
{
    chooser() = std::move(fn);
}

} // namespace plat
