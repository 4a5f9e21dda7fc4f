#pragma once

#include "platform/ui/View.h"

#include <QPointer>
#include <QStringList>
#include <functional>

namespace plat {
class Button;
class Label;
class ImageView;
} // namespace plat

// The sheet's answer. The sheet is passed as QObject so that PageBase's own
// hook of the same signature answers it.
class ZETActionSheetDelegate
{
public:
    virtual ~ZETActionSheetDelegate() = default;
    virtual void actionSheet_clickedButtonTitle(QObject* sheet, const QString& title)
    {
        Q_UNUSED(sheet);
        Q_UNUSED(title);
    }
    // Ended unanswered from outside (a link): no entry is acted on.
    virtual void actionSheetEnded(QObject* sheet) { Q_UNUSED(sheet); }
};

// A panel of large buttons that slides up over a dark full-screen mask and
// reports the tapped button's title. The delegate is any QObject with
// actionSheet_clickedButtonTitle(QObject*, const QString&) (a page), held
// guarded; one with actionSheetEnded(QObject*) is told when a link ends it. A shown sheet keeps itself alive and deletes itself once it has
// slid out:
//
//   auto* sheet = new ZETActionSheet(QString(), this, QStringLiteral("取消"),
//                                    {QStringLiteral("拍照"), QStringLiteral("从相册选择")});
//   sheet->show();
class ZETActionSheet : public plat::View
{
    Q_OBJECT
public:
    using Answer = std::function<void(ZETActionSheet* sheet, const QString& title)>;

    // initWithTitle_delegate_cancelButtonTitle_otherButtonTitles; empty
    // title or cancel title: none.
    template <typename T>
    ZETActionSheet(const QString& title, T* delegate, const QString& cancelButtonTitle,
                   const QStringList& otherButtonTitles)
        : ZETActionSheet(title, delegate,
                         delegate ? Answer([delegate](ZETActionSheet* sheet, const QString& text) {
                             delegate->actionSheet_clickedButtonTitle(sheet, text);
                         })
                                  : Answer(),
                         cancelButtonTitle, otherButtonTitles)
    {
        if constexpr (requires(T* d, QObject* s) { d->actionSheetEnded(s); })
            if (delegate)
                _ended = [delegate](ZETActionSheet* sheet) { delegate->actionSheetEnded(sheet); };
    }
    ZETActionSheet(const QString& title, QObject* guard, Answer answer, const QString& cancelButtonTitle,
                   const QStringList& otherButtonTitles);
    ~ZETActionSheet() override;

    void show();
    void dismissAnimated(bool animated);
    void setOtherButtonEnable(bool enable);
    plat::Button* createButtonWithName_isCancelBtn(const QString& name, bool isCancel);
    void onBtnClick(plat::Button* button);

    bool isShowing() const { return _showing; }
    bool hasCancelButton() const { return _hasCancelBtn; }
    QList<plat::Button*> buttons() const;
    plat::Label* titleLabel() const { return _titleLabel; }

    // The full-screen mask the sheet slides over (null when none is up).
    static plat::View* maskWindow();
    // Every sheet up closes at once, unanswered; a delegate that listens is
    // told it was ended (once, after all have closed).
    static void endAll();

    static constexpr double slideSeconds = 0.3;

private:
    void layoutSheet();
    void cleanUp();

    QList<QPointer<plat::Button>> _buttons;
    QString _title;
    QPointer<QObject> _delegateGuard;
    Answer _delegate;
    std::function<void(ZETActionSheet* sheet)> _ended;
    bool _hasCancelBtn = false;
    bool _showing = false;
    plat::Label* _titleLabel = nullptr;
};
