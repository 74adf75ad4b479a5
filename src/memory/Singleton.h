#pragma once

namespace tam {

// Base of every process-wide service. instance() constructs the one object on
// first use (thread-safe, as every function-local static) and it lives until
// exit; services are destroyed in reverse order of construction.
template <class T>
class Singleton {
public:
    virtual ~Singleton() = default;

    static T& instance()
    {
        static T object;
        return object;
    }

protected:
    Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
};

} // namespace tam
