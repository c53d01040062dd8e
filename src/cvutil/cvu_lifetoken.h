// A liveness token: an object embeds a LifeToken, and whoever keeps a pointer to it
// across ticks (a task, a cursor) keeps a Watch as well and asks it before every use.
// The watch expires when the object is destroyed, whoever destroys it.
#pragma once

#include <memory>

namespace cv {

class LifeToken {
public:
    LifeToken() : alive_(std::make_shared<char>(1)) {}
    // A copied object is a different object: it gets its own token.
    LifeToken(const LifeToken&) : alive_(std::make_shared<char>(1)) {}
    LifeToken& operator=(const LifeToken&) { return *this; }

    std::weak_ptr<char> Watch() const { return alive_; }

private:
    std::shared_ptr<char> alive_;
};

// A pointer that knows when its object is gone.
template <typename T>
class Watched {
public:
    Watched() = default;
    Watched(T* object, const LifeToken& token) : object_(object), watch_(token.Watch()) {}
    T* Get() const { return object_ && !watch_.expired() ? object_ : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }

private:
    T* object_ = nullptr;
    std::weak_ptr<char> watch_;
};

// A watch on any object that carries a token (its Token()); empty for a null pointer.
template <typename T>
Watched<T> Watch(T* object) {
    return object ? Watched<T>(object, object->Token()) : Watched<T>();
}

}  // namespace cv
