// A small synchronous observer for engine objects; connections can be cut on disconnect.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace rt {

// A handle on one connected handler. The alive flag belongs to the event's slot and is only
// watched here, so a handle may outlive its event: disconnect then finds nothing to lock. Copies
// watch the same flag, so disconnecting through one ends the connection for them all.
class Connection {
public:
    Connection() = default;
    explicit Connection(std::weak_ptr<bool> alive) : alive_(std::move(alive)) {}
    void disconnect()
    {
        if (auto a = alive_.lock())
            *a = false;
        alive_.reset();
    }
    bool connected() const
    {
        auto a = alive_.lock();
        return a && *a;
    }

private:
    std::weak_ptr<bool> alive_;
};

// Disconnects when it goes out of scope.
class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : c_(std::move(c)) {}
    ScopedConnection(ScopedConnection&&) = default;
    ScopedConnection& operator=(ScopedConnection&& o) noexcept
    {
        // The handler held so far is cut first; overwriting the handle alone would leave it
        // connected with nobody to end it.
        c_.disconnect();
        c_ = std::move(o.c_);
        return *this;
    }
    ~ScopedConnection() { c_.disconnect(); }
    void disconnect() { c_.disconnect(); }

private:
    Connection c_;
};

template <class... Args>
class Event {
public:
    Connection connect(std::function<void(Args...)> handler)
    {
        auto alive = std::make_shared<bool>(true);
        slots_.push_back({alive, std::move(handler)});
        return Connection(alive);
    }
    // Calls every live handler in connection order; handlers may connect or disconnect meanwhile.
    void raise(Args... args)
    {
        // Handlers run from a copy, since connecting inside one may reallocate slots_. The flags
        // are shared with the copy: a handler cut by an earlier one is skipped at once, while one
        // connected meanwhile waits for the next raise.
        auto snapshot = slots_;
        for (auto& s : snapshot)
            if (*s.alive)
                s.handler(args...);
        std::erase_if(slots_, [](const Slot& s) { return !*s.alive; });
    }
    void disconnectAll()
    {
        for (auto& s : slots_)
            *s.alive = false;
        slots_.clear();
    }
    bool hasHandlers() const
    {
        for (auto& s : slots_)
            if (*s.alive)
                return true;
        return false;
    }

private:
    struct Slot {
        std::shared_ptr<bool> alive;
        std::function<void(Args...)> handler;
    };
    std::vector<Slot> slots_;
};

}  // namespace rt
