#pragma once

// A bound method pointer: an object and a function that receives it first.
// Its layout is exactly the two raw pointers (code, data), so an event can
// cross a C boundary as two pointers and be rebuilt on the other side. An
// event counts as assigned when its function part is set.
//
//   Event<bool(Variant&)> onAdd = Event<bool(Variant&)>::of<&TMyList::AddNode>(list);
//   if (onAdd.assigned()) onAdd(key);
template<typename Signature> class Event;

template<typename R, typename... Args> class Event<R(Args...)>
{
public:
    using Function = R (*)(void* data, Args...);

    constexpr Event() = default;
    constexpr Event(Function code, void* data) : m_code(code), m_data(data) { }

    // Rebuilds an event from the raw parts another module handed over.
    static Event fromRaw(void* code, void* data) { return Event(reinterpret_cast<Function>(code), data); }

    // Binds a member function of an object: Event::of<&T::Method>(object).
    template<auto Method, typename T> static Event of(T* object) { return Event(&thunk<Method, T>, object); }

    bool assigned() const { return m_code != nullptr; }
    void* code() const { return reinterpret_cast<void*>(m_code); }
    void* data() const { return m_data; }

    R operator()(Args... args) const { return m_code(m_data, static_cast<Args&&>(args)...); }

    friend bool operator==(const Event& a, const Event& b)
    {
        return a.m_code == b.m_code && a.m_data == b.m_data;
    }

private:
    template<auto Method, typename T> static R thunk(void* data, Args... args)
    {
        return (static_cast<T*>(data)->*Method)(static_cast<Args&&>(args)...);
    }

    Function m_code = nullptr;
    void* m_data = nullptr;
};
