#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <tuple>

namespace plat {
class Button;
class ImageView;
class TextField;
class View;
class ViewController;
} // namespace plat

// A search page laid over a list page's content under the list page's own
// search bar (the library home, an activity's works). Opening it slides the
// top bar up and out, the content up by the bar's height (taking the room),
// and narrows the field to bring in the cancel button; closing reverses it.
// The field takes no typing while closed: the user's first touch asks the
// list page to open the search.
class EmbeddedSearch : public QObject
{
    Q_OBJECT
public:
    // Makes the search bar (background, field with its glass and clear
    // button, the cancel button waiting beyond the right edge) at the top of
    // the content. section names the pages counted for the search's page view
    // ("<section>/设置<category>/<category>搜索").
    EmbeddedSearch(plat::View* top, plat::View* content, const QString& section, QObject* parent);

    plat::View* bar() const { return _bar; }
    // The field, its clear button and the cancel button, for the list page
    // and the search page to keep under their names.
    std::tuple<plat::TextField*, plat::Button*, plat::Button*> controls() const { return {_field, _clear, _cancel}; }
    bool isOpen() const { return _open; }

    // Lays the search page's view over the content and tells it it appeared;
    // the field stops editing, for the search page to start it. Nothing when
    // already open.
    void open(plat::ViewController* searchPage);
    // Takes the search page's view away (telling it so) and empties the
    // field. Answers false, doing nothing, when it was not open.
    bool close();

    static constexpr double kSlideSeconds = 0.2;
    static constexpr double kFadeSeconds = 0.1;
    // The width the field gives up for the cancel button.
    static constexpr double kCancelRoom = 60;

signals:
    // The user touched the field of the closed search: the list page opens it.
    void touched();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Slides everything by way (1 opens, -1 closes).
    void slide(int way);
    void fadeIn();

    plat::View* _top;
    plat::View* _content;
    QString _section;
    plat::View* _bar = nullptr;
    plat::View* _input = nullptr;
    plat::ImageView* _inputMiddle = nullptr;
    plat::ImageView* _inputRight = nullptr;
    plat::TextField* _field = nullptr;
    plat::Button* _clear = nullptr;
    plat::Button* _cancel = nullptr;
    QPointer<QObject> _editor;
    QPointer<plat::ViewController> _page;
    bool _open = false;
    // Until the first touch opens the search; again once it closes.
    bool _waitsForTouch = true;
};
