// The reference for the start-up benchmark: the least a Qt Widgets program
// does to show an empty 320 x 480 window. Prints "first frame" once the
// window was painted, then ends, as the program does under
// RC_EXIT_AT_FIRST_FRAME.
#include "bench/FirstFrame.h"

#include <QApplication>
#include <QWidget>

namespace {

class EmptyWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override { bench::reportFirstFrame(m_painted); }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    EmptyWindow window;
    window.resize(320, 480);
    window.show();
    return app.exec();
}
