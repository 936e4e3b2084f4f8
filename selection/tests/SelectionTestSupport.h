#pragma once
// Shared helpers of the selection tests: handle sets built from lists, their contents read
// back through the interfaces, and sinks that record what they are told.

#include "selection/HandleSet.h"
#include "selection/NotificationManager.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace selection {

inline void PrintTo(const Handle& h, std::ostream* os) {
    *os << "(" << h.high << ", 0x" << std::hex << h.low << std::dec << ")";
}

} // namespace selection

namespace seltest {

using selection::Handle;
using Handles = std::vector<Handle>;

// The handles (0, id) of a list of 32-bit ids.
inline Handles Ids(std::initializer_list<LONG> ids) {
    Handles out;
    for (LONG id : ids) {
        out.push_back(Handle{static_cast<ULONG>(id), 0});
    }
    return out;
}

// The list of a set, position 1 first, read with Count and GetHandleEx.
inline Handles Contents(IHandleSet* set) {
    Handles out;
    if (set == nullptr) {
        return out;
    }
    ComPtr<IHandleSet2> set2;
    EXPECT_EQ(set->QueryInterface(IID_IHandleSet2, set2.PutVoid()), S_OK);
    LONG count = 0;
    EXPECT_EQ(set2->get_Count(&count), S_OK);
    for (LONG pos = 1; pos <= count; ++pos) {
        Handle h;
        EXPECT_EQ(set2->GetHandleEx(pos, &h.high, &h.low), S_OK);
        out.push_back(h);
    }
    return out;
}

struct Flags {
    LONG sorted = 1;
    LONG allowDuplicates = 0;
    LONG ignoreLow = 0;
    friend bool operator==(const Flags&, const Flags&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Flags& f) {
        return os << "{sorted " << f.sorted << ", duplicates " << f.allowDuplicates
                  << ", ignoreLow " << f.ignoreLow << "}";
    }
};

inline Flags FlagsOf(IHandleSet2* set) {
    Flags f;
    EXPECT_EQ(set->get_Sorted(&f.sorted), S_OK);
    EXPECT_EQ(set->get_AllowDuplicates(&f.allowDuplicates), S_OK);
    EXPECT_EQ(set->get_IgnoreLow(&f.ignoreLow), S_OK);
    return f;
}

// A new set with the flags given (IgnoreLow first, so nothing added is dropped by it),
// holding the handles added in order.
inline ComPtr<IHandleSet2> MakeSet(const Handles& handles, Flags flags = {}) {
    ComPtr<IHandleSet2> set = MakeComObject<selection::CHandleSet>();
    set->put_SetIgnoreLow(flags.ignoreLow);
    set->put_AllowDuplicates(flags.allowDuplicates);
    set->put_Sorted(flags.sorted);
    for (const Handle& h : handles) {
        set->AddHandleEx(h.high, h.low);
    }
    return set;
}

// One call that a sink received.
struct SinkCall {
    int sink = 0;
    Handles selection;
    Handles added;
    Handles removed;
    std::u16string name;
    bool nullName = false;
    LONG param = -1; // -1: an INotification sink, which gets no Param
};

// The calls of every sink of a test, in the order they happened.
struct SinkLog {
    std::mutex lock;
    std::vector<SinkCall> calls;

    void Add(SinkCall call) {
        std::lock_guard guard(lock);
        calls.push_back(std::move(call));
    }
};

inline SinkCall Record(int id, IHandleSet* sel, IHandleSet* added, IHandleSet* removed, BSTR name,
                       LONG param) {
    SinkCall call;
    call.sink = id;
    call.selection = Contents(sel);
    call.added = Contents(added);
    call.removed = Contents(removed);
    call.nullName = name == nullptr;
    call.name = name == nullptr ? u"" : name;
    call.param = param;
    return call;
}

// A sink of either kind that records into a log and then runs an optional action (which may
// change the selection, make or release notification sets).
class CSink1 final : public ComObject<CSink1, INotification> {
public:
    CSink1(SinkLog* log, int id) : m_log(log), m_id(id) {}
    HRESULT SetChanged(IHandleSet* sel, IHandleSet* added, IHandleSet* removed,
                       BSTR name) override {
        if (m_log != nullptr) {
            m_log->Add(Record(m_id, sel, added, removed, name, -1));
        }
        if (m_action) {
            m_action();
        }
        return E_FAIL; // a failing sink must not stop the others
    }
    std::function<void()> m_action;

private:
    SinkLog* m_log;
    int m_id;
};

class CSink2 final : public ComObject<CSink2, INotification2> {
public:
    CSink2(SinkLog* log, int id) : m_log(log), m_id(id) {}
    HRESULT SetChanged(IHandleSet2* sel, IHandleSet2* added, IHandleSet2* removed, BSTR name,
                       LONG param) override {
        if (m_log != nullptr) {
            m_log->Add(Record(m_id, sel, added, removed, name, param));
        }
        if (m_action) {
            m_action();
        }
        return S_OK;
    }
    std::function<void()> m_action;

private:
    SinkLog* m_log;
    int m_id;
};

// A BSTR owned by the test.
class Text {
public:
    explicit Text(const char16_t* text)
        : m_text(text == nullptr ? nullptr : SysAllocString(text)) {}
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text() { SysFreeString(m_text); }
    operator BSTR() const { return m_text; }

private:
    BSTR m_text;
};

// A temporary folder for the registry (CARTAVION_REGISTRY_DIR) for the life of a test.
class TemporaryRegistry {
public:
    TemporaryRegistry() : m_folder("seltest") {
        ::setenv("CARTAVION_REGISTRY_DIR", m_folder.Path().c_str(), 1);
    }
    TemporaryRegistry(const TemporaryRegistry&) = delete;
    TemporaryRegistry& operator=(const TemporaryRegistry&) = delete;
    ~TemporaryRegistry() { ::unsetenv("CARTAVION_REGISTRY_DIR"); }

private:
    ScratchFolder m_folder;
};

} // namespace seltest
