#include "apptests/sweep/DispatchSweep.h"

#include "platform/base/Types.h"
#include "platform/base/Utf.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <utility>

namespace sweep {

namespace {

constexpr size_t kPageSize = 4096;

// The values a host passes at the edges of what it can pass.
enum class Value {
    IntMin,
    IntMax,
    MinusOne,
    Zero,
    NaN,
    PlusInfinity,
    MinusInfinity,
    PlusHuge,
    MinusHuge,
    EmptyText,
    LongText,
    TextWithNul,
    TextWithLoneSurrogate,
    NullDispatch,
    EmptyArray,
    OneElementArray,
    EmptyReference,
    // Not swept: the first item of a collection counted from 1, for the gets that hand out
    // objects.
    One,
};
constexpr int kValueCount = static_cast<int>(Value::EmptyReference) + 1;

const char* ValueName(Value value) {
    switch (value) {
    case Value::IntMin:
        return "INT_MIN";
    case Value::IntMax:
        return "INT_MAX";
    case Value::MinusOne:
        return "-1";
    case Value::Zero:
        return "0";
    case Value::NaN:
        return "NaN";
    case Value::PlusInfinity:
        return "+inf";
    case Value::MinusInfinity:
        return "-inf";
    case Value::PlusHuge:
        return "1e308";
    case Value::MinusHuge:
        return "-1e308";
    case Value::EmptyText:
        return "\"\"";
    case Value::LongText:
        return "64KB text";
    case Value::TextWithNul:
        return "text with NUL";
    case Value::TextWithLoneSurrogate:
        return "text with lone surrogate";
    case Value::NullDispatch:
        return "null IDispatch";
    case Value::EmptyArray:
        return "empty array";
    case Value::OneElementArray:
        return "one-element array";
    case Value::EmptyReference:
        return "ref to empty";
    case Value::One:
        return "1";
    }
    return "?";
}

std::u16string LongText() {
    // 64 KB of UTF-16: words, digits and blanks, so that readers of names, numbers and lists
    // all see something they parse.
    static const std::u16string text = [] {
        const std::u16string pattern = u"Abc 123, ";
        std::u16string t;
        while (t.size() < 32768) {
            t += pattern;
        }
        t.resize(32768);
        return t;
    }();
    return text;
}

BSTR MakeText(std::u16string_view text) {
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// Fills *arg (uninitialised) with the value; a reference points at *holder, which the call
// may fill.
void MakeValue(Value value, VARIANT* arg, VARIANT* holder) {
    VariantInit(arg);
    switch (value) {
    case Value::IntMin:
        arg->vt = VT_I4;
        arg->lVal = INT_MIN;
        break;
    case Value::IntMax:
        arg->vt = VT_I4;
        arg->lVal = INT_MAX;
        break;
    case Value::MinusOne:
        arg->vt = VT_I4;
        arg->lVal = -1;
        break;
    case Value::Zero:
        arg->vt = VT_I4;
        arg->lVal = 0;
        break;
    case Value::NaN:
        arg->vt = VT_R8;
        arg->dblVal = std::numeric_limits<double>::quiet_NaN();
        break;
    case Value::PlusInfinity:
        arg->vt = VT_R8;
        arg->dblVal = std::numeric_limits<double>::infinity();
        break;
    case Value::MinusInfinity:
        arg->vt = VT_R8;
        arg->dblVal = -std::numeric_limits<double>::infinity();
        break;
    case Value::PlusHuge:
        arg->vt = VT_R8;
        arg->dblVal = 1e308;
        break;
    case Value::MinusHuge:
        arg->vt = VT_R8;
        arg->dblVal = -1e308;
        break;
    case Value::EmptyText:
        arg->vt = VT_BSTR;
        arg->bstrVal = MakeText(u"");
        break;
    case Value::LongText:
        arg->vt = VT_BSTR;
        arg->bstrVal = MakeText(LongText());
        break;
    case Value::TextWithNul:
        arg->vt = VT_BSTR;
        arg->bstrVal = MakeText(std::u16string_view(u"ab\0cd", 5));
        break;
    case Value::TextWithLoneSurrogate:
        arg->vt = VT_BSTR;
        arg->bstrVal = MakeText(u"a\xD800z");
        break;
    case Value::NullDispatch:
        arg->vt = VT_DISPATCH;
        arg->pdispVal = nullptr;
        break;
    case Value::EmptyArray:
        arg->vt = VT_ARRAY | VT_VARIANT;
        arg->parray = SafeArrayCreateVector(VT_VARIANT, 0, 0);
        break;
    case Value::OneElementArray: {
        arg->vt = VT_ARRAY | VT_VARIANT;
        arg->parray = SafeArrayCreateVector(VT_VARIANT, 0, 1);
        LONG index = 0;
        VARIANT element;
        VariantInit(&element);
        element.vt = VT_I4;
        element.lVal = 1;
        if (arg->parray != nullptr) {
            SafeArrayPutElement(arg->parray, &index, &element);
        }
        break;
    }
    case Value::EmptyReference:
        VariantInit(holder);
        arg->vt = VT_BYREF | VT_VARIANT;
        arg->pvarVal = holder;
        break;
    case Value::One:
        arg->vt = VT_I4;
        arg->lVal = 1;
        break;
    }
}

// FNV-1a, so that the seeds are the same on every run and every platform.
uint32_t Hash(std::string_view text, uint32_t hash = 2166136261U) {
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619U;
    }
    return hash;
}

struct Member {
    DISPID id = 0;
    std::string name; // as the caller spells it, or "#id" for a member found by its id
    int arguments = 0;
    bool served = false; // a get answered other than "member not found"
};

struct SweptObject {
    ComPtr<IUnknown> identity;
    std::string path; // the members that handed it out, joined by dots; empty for the created one
    int depth = 0;
};

// An object looked at: its dispatch interfaces and the members of each.
struct Known {
    SweptObject object;
    std::vector<std::pair<ComPtr<IDispatch>, std::vector<Member>>> interfaces;
};

} // namespace

CallRecord::CallRecord(const std::string& path) {
    if (path.empty()) {
        return;
    }
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) {
        return;
    }
    if (::ftruncate(file, static_cast<off_t>(kPageSize)) == 0) {
        void* page = ::mmap(nullptr, kPageSize, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
        if (page != MAP_FAILED) {
            m_page = static_cast<char*>(page);
        }
    }
    ::close(file);
}

CallRecord::~CallRecord() {
    if (m_page != nullptr) {
        ::munmap(m_page, kPageSize);
    }
}

void CallRecord::Write(std::string_view text) noexcept {
    if (m_page == nullptr) {
        return;
    }
    const size_t length = std::min(text.size(), kPageSize - 1);
    std::memcpy(m_page, text.data(), length);
    m_page[length] = 0;
}

std::string CallRecord::Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = text.find('\0');
    return end == std::string::npos ? text : text.substr(0, end);
}

struct DispatchSweep::Impl {
    DispatchSweep& sweep;
    SweepReport report;
    std::deque<SweptObject> queue;     // handed back, not yet looked at
    std::set<IUnknown*> seen;          // identities met; the queue or `objects` holds each
    std::vector<Known> objects;        // in the order they were met
    std::map<HRESULT, size_t> answers; // of the member being swept, for the log

    // Takes an object a call handed back: queued when it is new and within the limits.
    void Take(const VARIANT& value, const std::string& path, int depth) {
        const VARIANT* v = &value;
        if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal != nullptr) {
            v = v->pvarVal;
        }
        IUnknown* object = nullptr;
        if (v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) {
            object = v->punkVal;
        } else if ((v->vt == (VT_BYREF | VT_DISPATCH) || v->vt == (VT_BYREF | VT_UNKNOWN)) &&
                   v->ppunkVal != nullptr) {
            object = *v->ppunkVal;
        }
        if (object == nullptr || depth > sweep.m_limits.depth) {
            return;
        }
        ComPtr<IUnknown> identity;
        ComPtr<IDispatch> dispatch;
        if (FAILED(object->QueryInterface(IID_IUnknown, identity.PutVoid())) || !identity ||
            FAILED(object->QueryInterface(IID_IDispatch, dispatch.PutVoid())) || !dispatch) {
            return;
        }
        if (seen.count(identity.Get()) != 0 || seen.size() >= sweep.m_limits.objects) {
            return;
        }
        seen.insert(identity.Get());
        queue.push_back({identity, path, depth});
    }

    HRESULT Call(IDispatch* dispatch, const std::string& key, const Member& member, WORD flags,
                 const std::vector<Value>& values, const std::string& objectPath, int depth,
                 UINT* refused = nullptr) {
        const UINT count = static_cast<UINT>(values.size());
        std::vector<VARIANT> args(count);
        std::vector<VARIANT> holders(count);
        std::string text = sweep.m_className + "\n" + key + "\n" +
                           (flags == DISPATCH_PROPERTYPUT ? "put" : "call") + "(";
        for (UINT i = 0; i < count; ++i) {
            // rgvarg holds the arguments last first.
            MakeValue(values[i], &args[count - 1 - i], &holders[i]);
            text += (i == 0 ? "" : ", ");
            text += ValueName(values[i]);
        }
        text += ")\ncall " + std::to_string(report.calls + 1);
        sweep.m_record.Write(text);

        DISPID named = DISPID_PROPERTYPUT;
        const bool put = flags == DISPATCH_PROPERTYPUT;
        DISPPARAMS params{args.data(), put ? &named : nullptr, count, put ? 1U : 0U};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO exception{};
        UINT argErr = UINT_MAX;
        const HRESULT hr = dispatch->Invoke(member.id, GUID_NULL, LOCALE_USER_DEFAULT, flags,
                                            &params, put ? nullptr : &result, &exception, &argErr);
        ++report.calls;
        ++answers[hr];
        if (refused != nullptr) {
            *refused = argErr;
        }

        const std::string handedOut =
            objectPath.empty() ? member.name : objectPath + "." + member.name;
        Take(result, handedOut, depth + 1);
        for (UINT i = 0; i < count; ++i) {
            Take(holders[i], handedOut, depth + 1);
        }
        VariantClear(&result);
        for (UINT i = 0; i < count; ++i) {
            VariantClear(&args[i]);
            VariantClear(&holders[i]);
        }
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        return hr;
    }

    bool Skipped(const std::string& key) const {
        return std::any_of(sweep.m_skipped.begin(), sweep.m_skipped.end(),
                           [&](const SkippedMember& row) {
                               return sweep.m_className == row.className && key == row.member;
                           });
    }

    std::vector<Member> MembersOf(IDispatch* dispatch, const std::string& objectPath, int depth) {
        std::map<DISPID, Member> members;
        for (const MemberName& name : sweep.m_published.members) {
            std::u16string spelled = name.name;
            LPOLESTR names[1] = {spelled.data()};
            DISPID id = DISPID_UNKNOWN;
            if (dispatch->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id) == S_OK &&
                id != DISPID_UNKNOWN && members.count(id) == 0) {
                members[id] = {id, platform::base::Utf16ToUtf8(name.name),
                               std::min(name.arguments, sweep.m_limits.mostArguments)};
            }
        }
        // Members a late-bound caller reaches by id alone (dispatch interfaces whose members
        // the headers describe in words): asked with no arguments.
        for (DISPID id = sweep.m_limits.probeFirst; id <= sweep.m_limits.probeLast; ++id) {
            if (id == DISPID_UNKNOWN || members.count(id) != 0) {
                continue;
            }
            const Member probe{id, "#" + std::to_string(id), sweep.m_limits.probedArguments};
            const std::string key = objectPath.empty() ? probe.name : objectPath + "." + probe.name;
            if (Skipped(key)) {
                continue;
            }
            const HRESULT hr = Call(dispatch, key, probe, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                    {}, objectPath, depth);
            if (hr != DISP_E_MEMBERNOTFOUND && hr != DISP_E_UNKNOWNNAME) {
                members[id] = probe;
            }
        }
        std::vector<Member> list;
        for (auto& [id, member] : members) {
            list.push_back(std::move(member));
        }
        return list;
    }

    void SweepMember(IDispatch* dispatch, const Member& member, const std::string& objectPath,
                     int depth) {
        const std::string key = objectPath.empty() ? member.name : objectPath + "." + member.name;
        if (Skipped(key)) {
            return;
        }
        ++report.members;
        answers.clear();
        struct Log {
            Impl& impl;
            const std::string& key;
            ~Log() {
                if (!impl.sweep.m_limits.log) {
                    return;
                }
                std::string line = key + ":";
                for (const auto& [hr, count] : impl.answers) {
                    char text[32];
                    std::snprintf(text, sizeof text, " %08X x%zu", static_cast<unsigned>(hr),
                                  count);
                    line += text;
                }
                impl.report.log.push_back(line);
            }
        } log{*this, key};
        std::mt19937 random(Hash(key, Hash(sweep.m_className, sweep.m_seed)));
        auto filler = [&] { return static_cast<Value>(random() % kValueCount); };
        constexpr WORD kCall = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

        // A member that answers "not found" to gets and a put of one argument is named but
        // not served; it is not asked further.
        const HRESULT put =
            Call(dispatch, key, member, DISPATCH_PROPERTYPUT, {Value::Zero}, objectPath, depth);
        if (!member.served && put == DISP_E_MEMBERNOTFOUND) {
            return;
        }
        const int longest = std::max(member.arguments, 1);
        for (const WORD flags : {kCall, DISPATCH_PROPERTYPUT}) {
            for (int count = 1; count <= longest; ++count) {
                const std::vector<Value> base =
                    Accepted(dispatch, key, member, flags, count, objectPath, depth);
                auto call = [&](std::vector<Value> values) {
                    Call(dispatch, key, member, flags, values, objectPath, depth);
                };
                // Each value as the last argument of a shorter call, at every position of
                // the longest, the others as the member accepts them.
                const int first = count == longest ? 0 : count - 1;
                for (int position = first; position < count; ++position) {
                    for (int v = 0; v < kValueCount; ++v) {
                        std::vector<Value> values = base;
                        values[static_cast<size_t>(position)] = static_cast<Value>(v);
                        call(values);
                    }
                }
                if (count != longest || count == 1) {
                    continue;
                }
                // Every argument the same value, and every argument drawn.
                for (int v = 0; v < kValueCount; ++v) {
                    call(std::vector<Value>(static_cast<size_t>(count), static_cast<Value>(v)));
                }
                for (int n = 0; n < kValueCount; ++n) {
                    std::vector<Value> values(static_cast<size_t>(count));
                    for (Value& value : values) {
                        value = filler();
                    }
                    call(values);
                }
            }
        }
    }

    // Arguments the member takes past its conversions: from zeros, each argument that the
    // member refuses by its type (the refused index its answer names) is given the next kind
    // of value a member may want, a reference for what it writes, a text, an array, an
    // object. What stays refused is left as it is.
    std::vector<Value> Accepted(IDispatch* dispatch, const std::string& key, const Member& member,
                                WORD flags, int count, const std::string& objectPath, int depth) {
        static constexpr Value kKinds[] = {
            Value::Zero,         Value::EmptyReference, Value::EmptyText,   Value::OneElementArray,
            Value::NullDispatch, Value::MinusOne,       Value::PlusInfinity};
        std::vector<Value> values(static_cast<size_t>(count), Value::Zero);
        std::vector<size_t> kind(static_cast<size_t>(count), 0);
        for (int attempt = 0; attempt < 4 * count + 2; ++attempt) {
            UINT refused = UINT_MAX;
            const HRESULT hr =
                Call(dispatch, key, member, flags, values, objectPath, depth, &refused);
            if ((hr != DISP_E_TYPEMISMATCH && hr != DISP_E_OVERFLOW &&
                 hr != DISP_E_PARAMNOTFOUND) ||
                refused >= static_cast<UINT>(count)) {
                break;
            }
            const size_t position = static_cast<size_t>(count) - 1 - refused;
            if (++kind[position] >= std::size(kKinds)) {
                break;
            }
            values[position] = kKinds[kind[position]];
        }
        return values;
    }

    // The object's IDispatch and every published dual interface it answers (each once),
    // their members, and the gets that hand out its objects (Gets).
    void Look(SweptObject object) {
        Known known{std::move(object), {}};
        std::set<void*> pointers;
        auto add = [&](REFIID iid) {
            void* answer = nullptr;
            if (FAILED(known.object.identity->QueryInterface(iid, &answer)) || answer == nullptr) {
                return;
            }
            ComPtr<IDispatch> dispatch;
            dispatch.Attach(static_cast<IDispatch*>(answer));
            if (pointers.insert(answer).second) {
                known.interfaces.push_back({std::move(dispatch), {}});
            }
        };
        add(IID_IDispatch);
        for (const DualInterfaceId& dual : sweep.m_published.dualInterfaces) {
            add(dual.iid);
        }
        const std::string& path = known.object.path;
        for (auto& [dispatch, members] : known.interfaces) {
            members = MembersOf(dispatch.Get(), path, known.object.depth);
            for (Member& member : members) {
                member.served = Gets(dispatch.Get(), member, path, known.object.depth);
            }
        }
        objects.push_back(std::move(known));
    }

    // The member's gets without arguments and with a zero and a one (the first item of a
    // collection); whether any was served.
    bool Gets(IDispatch* dispatch, const Member& member, const std::string& path, int depth) {
        const std::string key = path.empty() ? member.name : path + "." + member.name;
        if (Skipped(key)) {
            return false;
        }
        constexpr WORD kCall = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
        const HRESULT get = Call(dispatch, key, member, kCall, {}, path, depth);
        const HRESULT zero = Call(dispatch, key, member, kCall, {Value::Zero}, path, depth);
        const HRESULT one = Call(dispatch, key, member, kCall, {Value::One}, path, depth);
        return get != DISP_E_MEMBERNOTFOUND || zero != DISP_E_MEMBERNOTFOUND ||
               one != DISP_E_MEMBERNOTFOUND;
    }

    void SweepKnown(const Known& known) {
        for (const auto& [dispatch, members] : known.interfaces) {
            for (const Member& member : members) {
                SweepMember(dispatch.Get(), member, known.object.path, known.object.depth);
            }
        }
    }

    void LookAtQueue() {
        while (!queue.empty()) {
            SweptObject next = std::move(queue.front());
            queue.pop_front();
            Look(std::move(next));
        }
    }
};

DispatchSweep::DispatchSweep(const PublishedInterfaces& published, std::string className,
                             uint32_t seed, CallRecord& record,
                             std::span<const SkippedMember> skipped, SweepLimits limits)
    : m_published(published), m_className(std::move(className)), m_seed(seed), m_record(record),
      m_skipped(skipped), m_limits(limits) {}

SweepReport DispatchSweep::Run(IUnknown* object, const std::function<void()>& letGo) {
    Impl impl{*this, {}, {}, {}, {}, {}};
    ComPtr<IUnknown> identity;
    if (object == nullptr || FAILED(object->QueryInterface(IID_IUnknown, identity.PutVoid())) ||
        !identity) {
        return impl.report;
    }
    impl.seen.insert(identity.Get());
    impl.queue.push_back({identity, "", 0});
    // First what the object hands out, to the depth, while it is as it was made: then each
    // object is swept before the one that handed it out, so that the calls of a handed-out
    // object meet its parent whole. What the sweep's calls hand out is swept after them.
    impl.LookAtQueue();
    const size_t met = impl.objects.size();
    for (size_t i = met; i-- > 0;) {
        impl.SweepKnown(impl.objects[i]);
    }
    for (size_t next = met;; ++next) {
        impl.LookAtQueue();
        if (next >= impl.objects.size()) {
            break;
        }
        impl.SweepKnown(impl.objects[next]);
    }
    // Last, each handed-out object's gets once more, after all that its parents' calls did to
    // them (removed, closed, emptied): the object answers from what it holds, or fails.
    for (size_t i = 1; i < impl.objects.size(); ++i) {
        const Known& known = impl.objects[i];
        for (const auto& [dispatch, members] : known.interfaces) {
            for (const Member& member : members) {
                impl.Gets(dispatch.Get(), member, known.object.path, known.object.depth);
            }
        }
    }
    if (letGo && !impl.objects.empty()) {
        // The object that made them goes: the sweep's references first, then the caller's.
        m_record.Write(m_className + "\nletting go of the created object");
        impl.objects.front() = Known{};
        identity = nullptr;
        letGo();
        const size_t before = impl.report.calls;
        for (size_t i = 1; i < impl.objects.size(); ++i) {
            const Known& known = impl.objects[i];
            const std::string path = known.object.path + " (its creator let go)";
            for (const auto& [dispatch, members] : known.interfaces) {
                for (const Member& member : members) {
                    impl.Gets(dispatch.Get(), member, path, known.object.depth);
                }
            }
        }
        impl.report.callsAfterLetGo = impl.report.calls - before;
    }
    impl.report.objects = impl.objects.size();
    for (const SkippedMember& row : m_skipped) {
        if (m_className == row.className) {
            impl.report.skipped.emplace_back(row.member);
        }
    }
    m_record.Write(m_className + "\nreleasing the handed-back objects");
    // The handed-back objects go last first, before the created one.
    while (!impl.objects.empty()) {
        impl.objects.pop_back();
    }
    return impl.report;
}

} // namespace sweep
