/*
 * Ties a GObject's reference count to C++ scope: a non-null wrapper holds one reference and gives
 * it back when it is reset, reassigned or destroyed. Copies add a reference of their own, while
 * moves hand theirs over and leave the source null.
 */
#pragma once

#include <glib-object.h>

#include <utility>

namespace tessivar {

// Owns one reference of a GObject.
template <typename T> class GObjectPtr {
public:
    GObjectPtr() = default;
    ~GObjectPtr() { reset(); }

    // Takes over a reference the caller already owns. A borrowed pointer belongs in ref(), or the
    // count would drop one too far.
    static GObjectPtr adopt(T* object) {
        GObjectPtr ptr;
        ptr.m_object = object;
        return ptr;
    }
    static GObjectPtr ref(T* object) {
        GObjectPtr ptr;
        ptr.m_object = object ? static_cast<T*>(g_object_ref(object)) : nullptr;
        return ptr;
    }

    GObjectPtr(const GObjectPtr& other)
        : m_object(other.m_object ? static_cast<T*>(g_object_ref(other.m_object)) : nullptr) {}
    GObjectPtr& operator=(const GObjectPtr& other) {
        // Without this check, self-assignment would drop the reference and then copy null.
        if (this != &other) {
            reset();
            m_object = other.m_object ? static_cast<T*>(g_object_ref(other.m_object)) : nullptr;
        }
        return *this;
    }
    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // The member is cleared before the unref, so code run by the object's disposal finds this
    // wrapper already empty.
    void reset() {
        if (m_object)
            g_object_unref(std::exchange(m_object, nullptr));
    }

private:
    T* m_object{nullptr};
};

} // namespace tessivar
