#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace plat {

// The phone's image picker. The photo library is a file dialog over the
// pictures folder of the data root (a few pictures of our own are put there
// the first time); the camera is there only when the device profile says so.
//
//   if (!ImagePicker::isSourceTypeAvailable(ImagePicker::SourceType::Camera)) ...;
//   ImagePicker::pick(page->view(), ImagePicker::SourceType::PhotoLibrary, page,
//                     [](const QImage& picture) { /* null: cancelled */ });
class ImagePicker
{
public:
    enum class SourceType { PhotoLibrary, Camera };
    using Chosen = std::function<void(const QImage& picture)>;
    // Answers the file to take (empty: cancelled) for the folder; tests.
    using Chooser = std::function<QString(const QString& folder)>;

    ImagePicker() = delete;

    static bool isSourceTypeAvailable(SourceType source);
    // <data root>/Pictures, made and filled with the demo pictures when missing.
    static QString picturesFolder();
    // Shows the picker; done runs on the main thread unless receiver died
    // (null picture: cancelled or unreadable).
    static void pick(QWidget* parent, SourceType source, QObject* receiver, Chosen done);
    // Replaces the dialog (empty function: the dialog again).
    static void setChooserForTesting(Chooser chooser);
};

} // namespace plat
