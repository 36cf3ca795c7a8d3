#pragma once
// tnHandle: the library's one way to hold a figure, segment, site, joint, constraint, material,
// group, motion or channel that the API may delete while the holder lives. Beside the address it
// keeps the object's serial (tnObject::liveSerial), so once the object goes get() gives null, and a
// later object that happens to take the same address is not mistaken for it.
//
// A holder that must act at once when the object goes (drop a list entry, go away itself) watches
// it with a tnObserver instead; a holder that can wait until it next looks uses a handle. Either
// way the holder says in one comment line what it does when the object goes.
#include <cstdint>

#include "tnObject.h"

template <class T>
class tnHandle {
public:
    tnHandle() = default;
    // Not explicit: a handle is made wherever the raw pointer used to be stored.
    tnHandle(T* object) : m_object(object), m_base(baseOf(object)), m_serial(serialOf(m_base)) {}

    tnHandle& operator=(T* object)
    {
        reset(object);
        return *this;
    }

    // The object while it lives, null once it went or when none was set.
    T* get() const { return m_serial != 0 && serialOf(m_base) == m_serial ? m_object : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

    void reset(T* object = nullptr)
    {
        m_object = object;
        m_base = baseOf(object);
        m_serial = serialOf(m_base);
    }

    // Whether an object was set and has gone since (a null handle has not "gone").
    bool gone() const { return m_serial != 0 && get() == nullptr; }
    // Whether both were set to the same object in the same life (or both to none): then both read
    // the same.
    bool sameAs(const tnHandle& other) const
    {
        return m_base == other.m_base && m_serial == other.m_serial;
    }
    // Whether the handle was made for that live object; compares no freed memory.
    bool holds(const T* object) const { return object != nullptr && get() == object; }
    // The address last set, for messages and identity only: never dereference it.
    const void* address() const { return m_object; }

private:
    // Only setting a handle needs T complete: reading one (get, gone, holds) goes by the object
    // part kept beside the address, so a source that sees T declared only can still read it.
    static const tnObject* baseOf(const T* object) { return object; }
    static std::uint64_t serialOf(const tnObject* base) { return base ? tnObject::liveSerial(base) : 0; }

    T* m_object = nullptr;
    const tnObject* m_base = nullptr;
    std::uint64_t m_serial = 0;
};
