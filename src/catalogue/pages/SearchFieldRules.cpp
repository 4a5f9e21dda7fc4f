/*
 * Keeps a search field and its clear button in step by comparing each edit with the text
 * remembered in m_last. attach must run first; after that edited handles the user's typing and
 * textWasSet handles text set by the page, which would otherwise leave m_last stale. submitted
 * gives the text to search for and holds it back when the network may not be used.
 */
#include "catalogue/pages/SearchFieldRules.h"

#include "catalogue/pages/PageBaseAlert.h"
#include "core/setUtil.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

#include <QLineEdit>
#include <QValidator>

namespace {

class NoLoneSpace : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // Refuses exactly one space; "a " and two spaces pasted together still pass.
        return input == QLatin1String(" ") ? Invalid : Acceptable;
    }
};

} // namespace

void SearchFieldRules::attach(plat::TextField* field, plat::Button* clear, std::function<void()> clearAll)
{
    m_field = field;
    m_clear = clear;
    m_clearAll = std::move(clearAll);
    QLineEdit* edit = field->editor();
    edit->setValidator(new NoLoneSpace(edit));
    textWasSet();
}

void SearchFieldRules::edited(const QString& text)
{
    // With "abc" remembered, new text "bc" equals mid(1) and counts as the deletion.
    const bool deletedFirst = !m_last.isEmpty() && text == m_last.mid(1);
    m_last = text;
    if (deletedFirst && m_clearAll) {
        m_clearAll();
        return;
    }
    if (m_clear)
        m_clear->setHidden(text.isEmpty());
}

void SearchFieldRules::textWasSet()
{
    m_last = m_field ? m_field->text() : QString();
    if (m_clear)
        m_clear->setHidden(m_last.isEmpty());
}

QString SearchFieldRules::submitted() const
{
    const QString text = m_field ? m_field->text() : QString();
    if (text.isEmpty())
        return text;
    if (!setUtil::canConnectNet()) {
        PageBase::showLoading_noticeDetail_autoHidde(
            false, PageBaseAlert::offlineText(QStringLiteral("处于离线状态，无法搜索")), true);
        return QString();
    }
    m_field->resignFirstResponder();
    return text;
}
