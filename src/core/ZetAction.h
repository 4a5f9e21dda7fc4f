#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <memory>

// A receiver (not owned) with the operation to call on it, an integer tag and
// an untyped context. Read-only once made.
class ZetAction
{
public:
    using Sel = std::function<void()>;

    // Tag 0, no context; the caller keeps the action.
    static std::shared_ptr<ZetAction> actionWithDelegate_sel(QObject* delegate, Sel sel);

    // Null once the receiver is destroyed.
    QObject* delegate() const { return m_delegate; }
    const Sel& sel() const { return m_sel; }
    int tag() const { return m_tag; }
    QVariant context() const { return m_context; }

private:
    QPointer<QObject> m_delegate;
    Sel m_sel;
    int m_tag = 0;
    QVariant m_context;
};
