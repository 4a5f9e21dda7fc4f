#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

namespace plat {

// A target and its action: a guarded receiver and a callable. The action runs
// only while the target lives, so a page that went away is never called.
//
//   plat::Action done(page, [page] { page->doAudioCut(); });
//   if (done.isValid()) done();
//   plat::Action::of(page, &PageBase::popBack);   // member without arguments
class Action
{
public:
    Action() = default;
    Action(QObject* target, std::function<void()> call)
        : target_(target), call_(std::move(call))
    {
    }

    template <typename T>
    static Action of(T* target, void (T::*member)())
    {
        return Action(target, [target, member] { (target->*member)(); });
    }

    // "The target implements the action": both are there and the target lives.
    bool isValid() const { return !target_.isNull() && bool(call_); }
    QObject* target() const { return target_.data(); }

    // Calls the action when valid; answers whether it ran.
    bool operator()() const
    {
        if (!isValid())
            return false;
        call_();
        return true;
    }

    void clear()
    {
        target_.clear();
        call_ = nullptr;
    }

private:
    QPointer<QObject> target_;
    std::function<void()> call_;
};

} // namespace plat
