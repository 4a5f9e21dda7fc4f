#pragma once

#include "platform/MainThread.h"
#include "platform/ui/ScrollView.h"

namespace plat {
class Label;
}

// A list row's track name in a 235-point window. A name too long for it
// moves sideways while its row plays: a tick every 40 ms moves it 0.4
// points; it rests 20 ticks at the end of a pass, then comes back and rests
// at the start before the next.
class NameMarquee : public plat::ScrollView
{
public:
    static constexpr qreal kWidth = 235;
    static constexpr int kTickMs = 40;
    static constexpr qreal kStep = 0.4;
    static constexpr int kRestTicks = 20;

    NameMarquee(QWidget* parent, const QPointF& origin);
    ~NameMarquee() override;

    plat::Label* label() const { return label_; }
    // Starts moving when the label's text is wider than the window.
    void start();
    // Back to the start, at rest.
    void stop();
    bool isRunning() const { return timer_.isPending(); }

private:
    void tick();

    plat::Label* label_ = nullptr;
    plat::DelayedCall timer_;
    qint32 count_ = 0;
    qint32 waitTime_ = 0;
};
