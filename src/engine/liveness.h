// Lifetimes of deferred work. A screen, popup or view owns a Liveness; callbacks that capture it
// hold its token and do nothing once it is gone, because network replies and timers arrive after
// screens close. An Owner ties a timer, transition or listener to a display object or a token:
// when the owner is gone the work cancels itself.
#pragma once
#include <concepts>
#include <memory>
#include <utility>

namespace vendrix::engine {

class DisplayObject;

// A weak view of a Liveness: alive() turns false for good when the Liveness ends.
class LivenessToken {
  public:
    LivenessToken() = default; // never alive
    bool alive() const { return !m_flag.expired(); }

  private:
    friend class Liveness;
    explicit LivenessToken(std::weak_ptr<const char> flag) : m_flag(std::move(flag)) {}
    std::weak_ptr<const char> m_flag;
};

class Liveness {
  public:
    Liveness() : m_flag(std::make_shared<const char>(0)) {}
    Liveness(const Liveness&) = delete;
    Liveness& operator=(const Liveness&) = delete;
    LivenessToken token() const { return LivenessToken(m_flag); }
    bool alive() const { return m_flag != nullptr; }
    // Ends it early (a screen that closes before its object is destroyed).
    void end() { m_flag.reset(); }

  private:
    std::shared_ptr<const char> m_flag;
};

// Wraps fn so it runs only while the token is alive.
template <class F> auto guarded(LivenessToken token, F fn) {
    return [token = std::move(token), fn = std::move(fn)](auto&&... args) {
        if (token.alive()) fn(std::forward<decltype(args)>(args)...);
    };
}

// What deferred work belongs to: nothing (lives until cancelled), a display object (gone once
// removed or destroyed) or a liveness token (gone once its Liveness ends).
class Owner {
  public:
    Owner() = default;
    template <class T>
    requires std::derived_from<T, DisplayObject> Owner(const std::shared_ptr<T>& object)
        : m_kind(Kind::Object), m_object(std::static_pointer_cast<DisplayObject>(object)) {}
    Owner(LivenessToken token) : m_kind(Kind::Token), m_token(std::move(token)) {}
    Owner(const Liveness& liveness) : Owner(liveness.token()) {}

    bool isSet() const { return m_kind != Kind::None; }
    bool gone() const;
    // The owning object while it lives (nullptr otherwise or when owned by a token).
    std::shared_ptr<DisplayObject> object() const { return m_object.lock(); }

  private:
    enum class Kind { None, Object, Token };
    Kind m_kind = Kind::None;
    std::weak_ptr<DisplayObject> m_object;
    LivenessToken m_token;
};

} // namespace vendrix::engine
