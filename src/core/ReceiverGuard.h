#pragma once

#include <memory>

// Base of the receiver protocols (CMDDelegate, UserManagerDelegate, ...): each
// receiver carries a lifetime token, so a sender can keep a guarded weak
// reference that turns to null once the receiver is destroyed.
class ReceiverGuard
{
public:
    ReceiverGuard() = default;
    // A copy is a new receiver with its own lifetime.
    ReceiverGuard(const ReceiverGuard&) : m_alive(std::make_shared<char>(0)) {}
    ReceiverGuard& operator=(const ReceiverGuard&) { return *this; }
    virtual ~ReceiverGuard() = default;

    // A guarded, non-owning reference to a receiver of protocol T.
    template <class T>
    class Ref
    {
    public:
        Ref() = default;
        Ref(T* receiver)
            : m_receiver(receiver)
            , m_alive(receiver ? std::weak_ptr<char>(static_cast<const ReceiverGuard*>(receiver)->m_alive)
                               : std::weak_ptr<char>())
        {
        }
        // The receiver, or nullptr when none was set or it has been destroyed.
        T* get() const { return m_alive.expired() ? nullptr : m_receiver; }
        T* operator->() const { return get(); }
        explicit operator bool() const { return get() != nullptr; }
        void clear() { *this = Ref(); }
        bool operator==(const Ref& other) const { return get() == other.get(); }

    private:
        T* m_receiver = nullptr;
        std::weak_ptr<char> m_alive;
    };

private:
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};
