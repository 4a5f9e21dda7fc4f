#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

namespace plat {

// The phone's image picker: the album of the simulated phone (a few pictures
// of our own are put there the first time) in a picker inside the window; the
// camera is there only when the device profile says so, and takes its
// picture from the album too.
//
//   if (!ImagePicker::isSourceTypeAvailable(ImagePicker::SourceType::Camera)) ...;
//   ImagePicker::pick(ImagePicker::SourceType::PhotoLibrary, page,
//                     [](const QImage& picture) { /* null: cancelled */ });
class ImagePicker
{
public:
    enum class SourceType { PhotoLibrary, Camera };
    using Chosen = std::function<void(const QImage& picture)>;

    ImagePicker() = delete;

    static bool isSourceTypeAvailable(SourceType source);
    // The phone's album (Paths::photoAlbumFolder), made and filled with the
    // demo pictures when missing.
    static QString picturesFolder();
    // Shows the picker over the main window; done runs on the main thread
    // unless receiver died (null picture: cancelled or unreadable).
    static void pick(SourceType source, QObject* receiver, Chosen done);
};

} // namespace plat
