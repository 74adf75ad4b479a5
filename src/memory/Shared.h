#pragma once
#include <type_traits>
#include <utility>

// GCC 12 cannot see that a counter shared by live handles never reaches zero
// while one of them still reads it, and reports every such read after a
// conditional delete as a use after free.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#define TAM_SHARED_DIAGNOSTIC_PUSHED
#endif

namespace tam {

// Reference-counted handle. Copies share one heap counter; the last owning
// handle deletes the object. A handle built with weak == true refers to the
// object without owning it: it and its copies never delete it.
// The counter is a plain int: a handle and its copies belong to one thread at
// a time (background jobs hand their results over once, on completion).
template <class T>
class Shared {
public:
    Shared() = default;

    explicit Shared(T* object, bool weak = false) : object_(object), count_(object && !weak ? new int(1) : nullptr) { }

    Shared(const Shared& other) : object_(other.object_), count_(other.count_) { acquire(); }

    // A handle of a derived class shares its object and counter.
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    Shared(const Shared<U>& other) : object_(other.object_), count_(other.count_)
    {
        acquire();
    }

    Shared& operator=(const Shared& other)
    {
        if (&other == this)
            return *this;
        // Take the new reference before letting go of the old one: `other`
        // may live inside the object this handle is about to release.
        Shared keep(other);
        std::swap(object_, keep.object_);
        std::swap(count_, keep.count_);
        return *this;
    }

    ~Shared() { release(); }

    // The same object and counter seen as a derived class; the caller has
    // checked that the object is one.
    template <class U>
    static Shared staticCast(const Shared<U>& other)
    {
        Shared s;
        s.object_ = static_cast<T*>(other.object_);
        s.count_ = other.count_;
        s.acquire();
        return s;
    }

    T* get() const { return object_; }        // NOLINT(clang-analyzer-cplusplus.NewDelete)
    T* operator->() const { return object_; } // NOLINT(clang-analyzer-cplusplus.NewDelete)
    T& operator*() const { return *object_; } // NOLINT(clang-analyzer-cplusplus.NewDelete)
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const Shared& o) const { return object_ == o.object_; }
    bool operator!=(const Shared& o) const { return object_ != o.object_; }

    // Number of owning handles, 0 for empty and weak handles.
    int useCount() const { return count_ ? *count_ : 0; }

private:
    template <class U>
    friend class Shared;

    void acquire()
    {
        if (count_)
            ++*count_; // NOLINT(clang-analyzer-cplusplus.NewDelete)
    }

    void release()
    {
        if (!count_)
            return;
        // The analyzer cannot know that a handle which is still used holds
        // a count above one, takes any release as the last one and reports
        // each later use; the lines it names carry NOLINT.
        if (--*count_ == 0) { // NOLINT(clang-analyzer-cplusplus.NewDelete)
            delete object_;
            delete count_;
        }
        object_ = nullptr;
        count_ = nullptr;
    }

    T* object_ = nullptr;
    int* count_ = nullptr;
};

} // namespace tam

#ifdef TAM_SHARED_DIAGNOSTIC_PUSHED
#pragma GCC diagnostic pop
#undef TAM_SHARED_DIAGNOSTIC_PUSHED
#endif
