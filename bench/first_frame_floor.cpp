// A floor for the start-up benchmark: what any program pays that loads the
// program's libraries and paints the home page's text in its fonts, with
// none of the program's own work (no launch, no stores, no pages, no
// pictures). Prints "first frame" once painted, then ends.
#include "bench/FirstFrame.h"
#include "platform/ui/Fonts.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

struct Text
{
    const char* text;
    int size;
    bool bold;
};

// The texts of the first home page, at their sizes.
constexpr Text kTexts[] = {
    {"彩铃", 16, false},     {"振铃", 16, false},     {"短信铃", 16, false},  {"设置", 13, true},
    {"搜索", 14, false},     {"热门彩铃", 15, false}, {"1/4", 12, false},     {"最新", 16, false},
    {"最热", 16, false},     {"分类", 16, false},     {"夏日旋律", 15, false}, {"林小雨", 12, false},
    {"大小 265K", 12, false}, {"400", 11, false},      {"170", 11, false},     {"星空舞步", 15, false},
    {"张晓月", 12, false},   {"大小 156K", 12, false}, {"437", 11, false},     {"223", 11, false},
    {"微风时光", 15, false}, {"周一鸣", 12, false},   {"大小 210K", 12, false}, {"铃声库", 12, false},
    {"DIY", 12, false},      {"活动", 12, false},     {"好友", 12, false},    {"下拉刷新", 13, false},
};

class TextWindow : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        int y = 20;
        int column = 0;
        for (const Text& t : kTexts) {
            painter.setFont(t.bold ? plat::Fonts::bold(t.size) : plat::Fonts::system(t.size));
            painter.drawText(10 + column * 100, y, QString::fromUtf8(t.text));
            if (++column == 3) {
                column = 0;
                y += 16;
            }
        }
        bench::reportFirstFrame(m_painted);
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TextWindow window;
    window.resize(320, 480);
    window.show();
    return app.exec();
}
