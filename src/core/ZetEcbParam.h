#pragma once

#include "platform/NotificationCenter.h"

#include <QMap>
#include <QString>
#include <functional>
#include <memory>

class ZetEvent;

// One entry of a participant's event table: the handler and which senders
// count (1: any sender; 0: only a watched sender that lists the event; any
// other value: never subscribed).
class ZetEcbParam
{
public:
    using Sel = std::function<void(ZetEvent* receiver, const plat::Notification& note)>;

    static std::shared_ptr<ZetEcbParam> initWithSEL_Range(Sel sel, int range);
    // A member function of the participant's class.
    template <class T>
    static std::shared_ptr<ZetEcbParam> initWithSEL_Range(void (T::*method)(const plat::Notification&), int range)
    {
        return initWithSEL_Range(
            [method](ZetEvent* receiver, const plat::Notification& note) {
                if (T* target = dynamic_cast<T*>(receiver))
                    (target->*method)(note);
            },
            range);
    }

    const Sel& sel() const { return m_sel; }
    int range() const { return m_range; }

private:
    Sel m_sel;
    int m_range = 0;
};

using ZetEventTable = QMap<QString, std::shared_ptr<ZetEcbParam>>;
