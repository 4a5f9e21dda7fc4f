#pragma once

#include <QPointer>
#include <QString>
#include <functional>

namespace plat {
class Button;
class TextField;
} // namespace plat

// The rules of a search page's field: a lone space typed into the empty field
// is refused, the clear button shows exactly while there is text, and
// deleting the first character clears the whole field as the clear button
// does (the page's own clear runs).
class SearchFieldRules
{
public:
    void attach(plat::TextField* field, plat::Button* clear, std::function<void()> clearAll);
    // The text after the user's change.
    void edited(const QString& text);
    // After the page set the field's text itself.
    void textWasSet();
    // The return key: the text to search for, the field done with editing;
    // empty when there is none, or when the network may not be used (the
    // user is told).
    QString submitted() const;

private:
    QPointer<plat::TextField> m_field;
    QPointer<plat::Button> m_clear;
    std::function<void()> m_clearAll;
    QString m_last;
};
