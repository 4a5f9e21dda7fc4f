// Draws the resource folder's SVG pictures into the pack the program maps
// (see src/platform/ui/PicturePack.h). Run by the build.
#include "platform/ui/PicturePack.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SVG-FOLDER PACK\n", argv[0]);
        return 2;
    }
    // Text in the pictures needs the font database; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!plat::PicturePack::write(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[1]), {1, 2})) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
