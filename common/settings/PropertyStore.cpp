/*
 * Saves and loads an object's named settings through one set of typed calls, whether they live in
 * an ini file, a storage, a stream or a property bag. Each persistence entry point opens a Run,
 * which fixes the mode, sets the holder and lets the owner's LoadProperties or SaveProperties make
 * the typed calls. Those calls switch on m_mode; in modeNone reads give their default and writes
 * do nothing. Streams and storages hold records of name, byte size and value, which must be
 * indexed before loading. Nested objects get a sub-storage, or this object as their property bag
 * with prefixed names.
 */
#include "common/settings/PropertyStore.h"

#include "platform/com/Bstr.h"
#include "platform/com/Guard.h"
#include "platform/com/Memory.h"
#include "platform/com/Module.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/Variant.h"
#include "platform/fs/FileSystem.h"
#include "platform/profile/ProfileStrings.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

namespace {

// Largest string record ReadRawString accepts: 4096 bytes, or 2048 UTF-16 units with the
// terminator. A larger record is still found, but reads as an empty text.
constexpr uint32_t kMaxStringRecordBytes = 4096;
constexpr uint32_t kSizeMax = 1000;
// Number of numeric fields in a font's text. Fields count from 0, so index 13 is the face name
// that follows them.
constexpr int32_t kFontFields = 13;
// Length of lfFaceName with its terminator, so at most 31 units of a name survive ReadFont.
constexpr int32_t kFaceNameUnits = 32;

// Switches the calling thread alone to the "C" locale for the duration, so that whatever the
// owner formats or parses during a run uses "." while other threads keep their own locale.
class ThreadCLocale {
public:
    // If newlocale fails, m_c stays null: the thread keeps its current locale and the destructor
    // has nothing to undo.
    ThreadCLocale() noexcept : m_c(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (m_c != static_cast<locale_t>(nullptr)) {
            m_previous = uselocale(m_c);
        }
    }
    ~ThreadCLocale() {
        if (m_c != static_cast<locale_t>(nullptr)) {
            // The order matters: the thread must stop using the "C" locale before it is freed.
            uselocale(m_previous);
            freelocale(m_c);
        }
    }
    // A copy would restore and free the same locale a second time.
    ThreadCLocale(const ThreadCLocale&) = delete;
    ThreadCLocale& operator=(const ThreadCLocale&) = delete;

private:
    locale_t m_c;
    // uselocale reports LC_GLOBAL_LOCALE for a thread without a locale of its own, and accepts it
    // back, so the restore works in that case too.
    locale_t m_previous = LC_GLOBAL_LOCALE;
};

// Stores the low byte first whatever the host's byte order, so the records can be moved between
// machines: 1000 (0x3E8) becomes E8 03 00 00.
void PutInt32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t GetUInt32(const uint8_t* bytes) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // The byte is widened before the shift. As a plain int, a top byte of 0x80 or more would
        // be shifted into the sign bit.
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    }
    return value;
}

// Exactly count bytes, or false.
bool ReadExact(IStream* stream, void* destination, uint32_t count) {
    ULONG read = 0;
    // Read may succeed with fewer bytes at the end of the stream, so the count has to be checked
    // as well as the result.
    return SUCCEEDED(stream->Read(destination, count, &read)) && read == count;
}

bool WriteExact(IStream* stream, const void* source, uint32_t count) {
    ULONG written = 0;
    return SUCCEEDED(stream->Write(source, count, &written)) && written == count;
}

// Leaves value untouched on failure. BuildStreamIndex relies on this when it presets its mark to
// -1.
bool ReadInt32(IStream* stream, int32_t& value) {
    std::array<uint8_t, 4> bytes{};
    if (!ReadExact(stream, bytes.data(), 4)) {
        return false;
    }
    value = static_cast<int32_t>(GetUInt32(bytes.data()));
    return true;
}

// A seek by zero from the current position moves nothing and reports the offset.
bool Position(IStream* stream, uint64_t& position) {
    ULARGE_INTEGER now{};
    if (FAILED(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &now))) {
        return false;
    }
    position = now.QuadPart;
    return true;
}

bool SeekTo(IStream* stream, uint64_t position) {
    return SUCCEEDED(
        stream->Seek(LARGE_INTEGER{static_cast<LONGLONG>(position)}, STREAM_SEEK_SET, nullptr));
}

const OLECHAR* OrEmpty(const ExtBSTR& text) {
    return text.Get() == nullptr ? u"" : text.Get();
}

bool IsEmpty(const ExtBSTR& text) {
    return text.Length() == 0;
}

// Builds dotted names: "Axis" and "Min" give "Axis.Min". Used for the properties of nested objects
// and for record names in a shared stream.
ExtBSTR Joined(const ExtBSTR& first, const ExtBSTR& second) {
    ExtBSTR text = first + ExtBSTR(u".");
    text.Append(second);
    return text;
}

// A decimal text of digits only (after blanks) whose value fits 32 unsigned bits beyond the
// signed range: the form WriteULong gives the values that read back negative.
bool UnsignedBeyondSigned(const ExtBSTR& text, uint32_t& value) {
    // For example "4294967295" yields 0xFFFFFFFF, which ReadLong turns into -1. "2147483647" is in
    // the signed range and "-1" has a non-digit, so both return false and are left to the ordinary
    // conversion.
    const int32_t length = text.Length();
    int32_t i = 0;
    while (i < length && text.CharAt(static_cast<uint32_t>(i)) == u' ') {
        ++i;
    }
    if (i == length) {
        return false;
    }
    uint64_t number = 0;
    for (; i < length; ++i) {
        const OLECHAR c = text.CharAt(static_cast<uint32_t>(i));
        if (c < u'0' || c > u'9') {
            return false;
        }
        number = number * 10 + static_cast<uint64_t>(c - u'0');
        // Testing after each digit keeps number within 32 bits before the next multiplication by
        // ten, so the 64-bit sum cannot wrap however long the text is.
        if (number > 0xFFFFFFFFull) {
            return false;
        }
    }
    if (number <= 0x7FFFFFFFull) {
        return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}

// Walks the storage's elements until one has both the wanted name and the wanted type, then opens
// it. A missing element gives E_INVALIDARG, the same answer as a null storage or an empty name.
template <class Interface>
HRESULT OpenElement(IStorage* storage, const ExtBSTR& name, DWORD type, Interface** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    if (storage == nullptr || IsEmpty(name)) {
        return E_INVALIDARG;
    }
    ComPtr<IEnumSTATSTG> elements;
    const HRESULT started = storage->EnumElements(0, nullptr, 0, elements.ReleaseAndGetAddressOf());
    if (FAILED(started)) {
        return started;
    }
    STATSTG status{};
    ULONG fetched = 0;
    while (elements->Next(1, &status, &fetched) == S_OK && fetched == 1) {
        // Compared before the name is freed on the next line. The type counts too, so a stream is
        // not opened as a storage.
        const bool match = status.type == type && name == status.pwcsName;
        // The enumerator allocates a name for each element it hands out, and the caller must free
        // it whether it matches or not.
        CoTaskMemFree(status.pwcsName);
        if (!match) {
            continue;
        }
        // Chosen at compile time, because out has a different pointer type for each call and only
        // one of the two would compile.
        if constexpr (std::is_same_v<Interface, IStream>) {
            // Structured storage demands exclusive sharing for elements opened inside another
            // storage.
            return storage->OpenStream(name.Get(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                       0, out);
        } else {
            return storage->OpenStorage(name.Get(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                        nullptr, 0, out);
        }
    }
    return E_INVALIDARG;
}

} // namespace

// The state of one run: set on entry, reset (mode 0, holders released, index dropped, ini path
// cleared) when the run ends, however it ends.
class PropertyStore::Run {
public:
    // Entry points assign the stream, storage, bag or path after this, so that the destructor
    // releases them on each way out. The failure flag starts clear so that a save reports its own
    // writes only.
    Run(PropertyStore& store, EMode mode) : m_store(store) {
        m_store.m_mode = mode;
        m_store.m_bWriteFailed = false;
    }
    // Leaves m_recordsEnd and m_lastHit alone, as BuildStreamIndex sets both again before the next
    // indexed load.
    ~Run() {
        m_store.m_mode = modeNone;
        m_store.m_iniPath = ExtBSTR();
        m_store.m_records.clear();
        m_store.m_stream.Reset();
        m_store.m_storage.Reset();
        m_store.m_bag.Reset();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // The owner's operation; what it raises is swallowed.
    template <class Body> static void Owner(Body&& body) noexcept {
        // A load that raises halfway keeps the settings read so far and still ends in S_OK. After
        // a save that raises, the caller carries on and writes the end mark.
        try {
            body();
        } catch (...) {
        }
    }

private:
    PropertyStore& m_store;
    // Held for its constructor and destructor: the thread's locale is switched for as long as the
    // run lasts.
    ThreadCLocale m_locale;
};

namespace {

constexpr const OLECHAR* kSource = u"PropertyStore";

// The body of an entry point, in the platform's one guard: every failure outside the owner's
// operations is E_FAIL, with the failure's text as error info.
template <class Body> HRESULT Guarded(REFIID iid, Body&& body) noexcept {
    return com::Guarded({iid, kSource, E_FAIL}, std::forward<Body>(body));
}

} // namespace

// Keeps the pointer, not a copy, so the class id must outlive this object. Null is allowed and is
// reported as GUID_NULL.
PropertyStore::PropertyStore(const CLSID* classId) : m_classId(classId) {}

HRESULT PropertyStore::GetClassID(CLSID* pClassID) {
    if (pClassID == nullptr) {
        return E_POINTER;
    }
    *pClassID = m_classId == nullptr ? GUID_NULL : *m_classId;
    return S_OK;
}

// S_OK here means "changed since the last save", so a host that asks first will go on to save.
HRESULT PropertyStore::IsDirty() {
    return S_OK;
}

// Asks the owner for the name and keeps it once it is not empty; an empty answer is asked for
// again next time. Without a name the ini, storage and stream entry points return S_FALSE and do
// nothing, while property bags work without one.
const ExtBSTR& PropertyStore::SectionName() {
    if (IsEmpty(m_section)) {
        ExtBSTR name;
        GetSectionName(name);
        m_section = name;
    }
    return m_section;
}

// The common path for loading from an ini file, default or named. It only loads; saving to a file
// goes through the file version of Save.
HRESULT PropertyStore::RunPersist(EMode mode, const ExtBSTR& iniPath) {
    return Guarded(IID_IPersist, [&]() -> HRESULT {
        if (IsEmpty(SectionName())) {
            return S_FALSE;
        }
        Run run(*this, mode);
        m_iniPath = iniPath;
        Run::Owner([this] { LoadProperties(); });
        return S_OK;
    });
}

// A new object takes its first settings from the default file. The typed writes ignore
// modeDefaultFile, so this run cannot change that file.
HRESULT PropertyStore::InitNew(IStorage* /*pStg*/) {
    return Guarded(IID_IPersistStorage, [this] {
        ExtBSTR path;
        GetDefaultFilePath(path);
        return RunPersist(modeDefaultFile, path);
    });
}

HRESULT PropertyStore::StreamInitNew() {
    return InitNew(static_cast<IStorage*>(nullptr));
}

HRESULT PropertyStore::PropertyBagInitNew() {
    return InitNew(static_cast<IStorage*>(nullptr));
}

HRESULT PropertyStore::Load(IStorage* pStg) {
    return Guarded(IID_IPersistStorage, [&]() -> HRESULT {
        // Sub-streams are opened for exclusive use, so one still held from before would make the
        // open below fail.
        m_stream.Reset();
        ComPtr<IStream> stream;
        // A storage without this object's stream, or an empty section name, ends here before a Run
        // starts, and the owner keeps its current values.
        if (FAILED(OpenSubStream(pStg, SectionName(), stream.ReleaseAndGetAddressOf()))) {
            return S_FALSE;
        }
        Run run(*this, modeStorage);
        // Kept beside the stream so that LoadObject can open the sub-storages of nested objects.
        m_storage = pStg;
        m_stream = stream;
        // Must come before LoadProperties: FindRecord looks in the index alone, and with no index
        // each read would give its default.
        BuildStreamIndex();
        Run::Owner([this] { LoadProperties(); });
        return S_OK;
    });
}

HRESULT PropertyStore::Save(IStorage* pStgSave, BOOL fSameAsLoad) {
    return Guarded(IID_IPersistStorage, [&]() -> HRESULT {
        m_mode = modeNone;
        m_stream.Reset();
        ComPtr<IStream> stream;
        if (FAILED(CreateSubStream(pStgSave, SectionName(), stream.ReleaseAndGetAddressOf()))) {
            return S_FALSE;
        }
        Run run(*this, modeStorage);
        m_storage = pStgSave;
        m_stream = stream;
        // Not used here; SaveObject passes it on to the nested objects' own Save.
        m_sameAsLoad = fSameAsLoad;
        Run::Owner([this] { SaveProperties(); });
        // BuildStreamIndex stops at this mark, since a null text reads back as an empty name. A
        // failure to write it counts like a failed record.
        NoteWrite(SUCCEEDED(ExtBSTR().WriteToStream(m_stream.Get()))); // the end mark
        return m_bWriteFailed ? STG_E_WRITEFAULT : S_OK;
    });
}

HRESULT PropertyStore::SaveCompleted(IStorage* /*pStgNew*/) {
    return S_OK;
}

// There is nothing to let go of, because a finished run has already released its storage and
// stream.
HRESULT PropertyStore::HandsOffStorage() {
    return S_OK;
}

HRESULT PropertyStore::Load(LPCOLESTR pszFileName, DWORD /*dwMode*/) {
    return Guarded(IID_IPersistFile, [&] { return RunPersist(modeFile, ExtBSTR(pszFileName)); });
}

HRESULT PropertyStore::Save(LPCOLESTR pszFileName, BOOL /*fRemember*/) {
    return Guarded(IID_IPersistFile, [&]() -> HRESULT {
        const ExtPath file(pszFileName);
        ExtPath folder = file.GetDirectory();
        // A name from which no folder can be taken is turned down before the owner is asked for
        // anything.
        if (IsEmpty(folder)) {
            return S_FALSE;
        }
        // The folder is there when listing it yields a folder entry ("." at least).
        folder.Append(ExtPath(u"*"));
        WIN32_FIND_DATAW data{};
        const HANDLE search = FindFirstFileW(folder.Get(), &data);
        if (search == INVALID_HANDLE_VALUE) {
            return S_FALSE;
        }
        bool present = false;
        do {
            // FindFirstFileW has already filled data with the first entry, so the test comes
            // before the first call of FindNextFileW.
            present = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        } while (!present && FindNextFileW(search, &data));
        FindClose(search);
        if (!present || IsEmpty(SectionName())) {
            return S_FALSE;
        }
        // WriteIni bypasses the cache, so entries kept from before the save would otherwise be
        // served as current.
        m_iniCache.Clear(); // later reads see the new file
        Run run(*this, modeFile);
        m_iniPath = file;
        Run::Owner([this] { SaveProperties(); });
        return m_bWriteFailed ? STG_E_WRITEFAULT : S_OK;
    });
}

HRESULT PropertyStore::SaveCompleted(LPCOLESTR /*pszFileName*/) {
    return S_OK;
}

HRESULT PropertyStore::GetCurFile(LPOLESTR* ppszFileName) {
    if (ppszFileName == nullptr) {
        return E_POINTER;
    }
    *ppszFileName = nullptr;
    if (m_iniPath.Get() == nullptr) {
        return S_OK;
    }
    // One unit more than the length, so that the terminator is copied too: "a.ini" has 5 units and
    // takes 12 bytes.
    const size_t bytes = (static_cast<size_t>(m_iniPath.Length()) + 1) * sizeof(OLECHAR);
    // The caller owns the copy and releases it with CoTaskMemFree, hence this allocator.
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (copy == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(copy, m_iniPath.Get(), bytes);
    *ppszFileName = copy;
    return S_OK;
}

HRESULT PropertyStore::Load(IStream* pStm) {
    return Guarded(IID_IPersistStream, [&]() -> HRESULT {
        if (pStm == nullptr) {
            return E_POINTER;
        }
        if (IsEmpty(SectionName())) {
            return S_FALSE;
        }
        Run run(*this, modeStream);
        m_stream = pStm;
        // Indexing starts at the stream's current position, so this object's records may follow
        // those of others.
        BuildStreamIndex();
        Run::Owner([this] { LoadProperties(); });
        // The reads above seek to the records they find. A host may have saved further objects
        // behind this one into the same stream: leave it after this object's records, where
        // the next object's data begins.
        if (m_recordsEnd) {
            SeekTo(m_stream.Get(), *m_recordsEnd);
        }
        return S_OK;
    });
}

HRESULT PropertyStore::Save(IStream* pStm, BOOL /*fClearDirty*/) {
    return Guarded(IID_IPersistStream, [&]() -> HRESULT {
        if (pStm == nullptr) {
            return E_POINTER;
        }
        if (IsEmpty(SectionName())) {
            return S_FALSE;
        }
        Run run(*this, modeStream);
        m_stream = pStm;
        Run::Owner([this] { SaveProperties(); });
        // Tells a later Load where this object's records stop when further data follows in the
        // same stream.
        NoteWrite(SUCCEEDED(ExtBSTR().WriteToStream(m_stream.Get()))); // the end mark
        return m_bWriteFailed ? STG_E_WRITEFAULT : S_OK;
    });
}

HRESULT PropertyStore::GetSizeMax(ULARGE_INTEGER* pcbSize) {
    if (pcbSize == nullptr) {
        return E_POINTER;
    }
    pcbSize->QuadPart = kSizeMax;
    return S_OK;
}

HRESULT PropertyStore::Load(IPropertyBag* pPropBag, IErrorLog* /*pErrorLog*/) {
    return Guarded(IID_IPersistPropertyBag, [&]() -> HRESULT {
        if (pPropBag == nullptr) {
            return E_POINTER;
        }
        // No section name is needed: property names go to the bag as they are.
        Run run(*this, modePropertyBag);
        m_bag = pPropBag;
        Run::Owner([this] { LoadProperties(); });
        return S_OK;
    });
}

HRESULT PropertyStore::Save(IPropertyBag* pPropBag, BOOL /*fClearDirty*/,
                            BOOL /*fSaveAllProperties*/) {
    return Guarded(IID_IPersistPropertyBag, [&]() -> HRESULT {
        if (pPropBag == nullptr) {
            return E_POINTER;
        }
        Run run(*this, modePropertyBag);
        m_bag = pPropBag;
        Run::Owner([this] { SaveProperties(); });
        // WriteBag notes no failures, so there is no write fault to report in this mode.
        return S_OK;
    });
}

// The property bag this object offers to a nested object while LoadObject runs. The caller sets vt
// to the wanted type and the value to its default, which stays when nothing is found. Types not
// listed are left as they are, still with S_OK.
HRESULT PropertyStore::Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* /*pErrorLog*/) {
    if (pszPropName == nullptr || pVar == nullptr) {
        return E_POINTER;
    }
    return Guarded(IID_IPropertyBag, [&]() -> HRESULT {
        // With the prefix "Axis", a nested object's "Min" is looked up as "Axis.Min"; in stream
        // mode RecordName puts the section in front as well.
        const ExtBSTR key = Joined(m_nestedPrefix, ExtBSTR(pszPropName));
        switch (pVar->vt) {
        case VT_I4:
            pVar->lVal = ReadInt(key, pVar->lVal);
            break;
        case VT_R8:
            pVar->dblVal = ReadDouble(key, pVar->dblVal);
            break;
        case VT_BSTR: {
            ExtBSTR text(pVar->bstrVal);
            ReadString(key, text);
            // Allocated before the old text is freed, so when memory runs out the caller's variant
            // still holds a valid string.
            BSTR copy = SysAllocStringLen(OrEmpty(text), static_cast<UINT>(text.Length()));
            if (copy == nullptr) {
                throw std::bad_alloc();
            }
            // The caller's text is replaced: its previous text is ours to free first.
            SysFreeString(pVar->bstrVal);
            pVar->bstrVal = copy;
            break;
        }
        case VT_BOOL:
            pVar->boolVal = ReadBool(key, pVar->boolVal != 0) ? 1 : 0;
            break;
        case VT_UI1:
            pVar->bVal = ReadByte(key, pVar->bVal);
            break;
        default:
            break;
        }
        return S_OK;
    });
}

// Counterpart of Read for a nested object being saved. The answer is S_OK even when a stream or
// ini write fails; the failure is noted in m_bWriteFailed and comes out as the result of the outer
// Save.
HRESULT PropertyStore::Write(LPCOLESTR pszPropName, VARIANT* pVar) {
    if (pszPropName == nullptr || pVar == nullptr) {
        return E_POINTER;
    }
    return Guarded(IID_IPropertyBag, [&]() -> HRESULT {
        const ExtBSTR key = Joined(m_nestedPrefix, ExtBSTR(pszPropName));
        switch (pVar->vt) {
        case VT_I4:
            WriteLong(key, pVar->lVal);
            break;
        case VT_R8:
            WriteDouble(key, pVar->dblVal);
            break;
        case VT_BSTR:
            WriteString(key, ExtBSTR(pVar->bstrVal));
            break;
        case VT_BOOL:
            WriteBool(key, pVar->boolVal != 0);
            break;
        case VT_UI1:
            WriteByte(key, pVar->bVal);
            break;
        default:
            break;
        }
        return S_OK;
    });
}

// --- stream records -----------------------------------------------------------------------

ExtBSTR PropertyStore::RecordName(const ExtBSTR& name) {
    // A plain stream may be shared with other objects, so its names carry the section:
    // "Chart.Left". In a storage the stream itself is named after the section, and "Left" is
    // enough.
    return m_mode == modeStream ? Joined(SectionName(), name) : name;
}

void PropertyStore::BuildStreamIndex() {
    // Lists the records from the current position on. A record is a name in its stream form, a
    // 4-byte size and that many value bytes. If the name ends at offset 20 and the size is 4, then
    // sizeOffset is 20, the value takes 24 to 27 and the next record starts at 28.
    m_records.clear();
    // Stays without a value if the stream cannot be examined, in which case Load leaves the
    // position alone.
    m_recordsEnd.reset();
    IStream* stream = m_stream.Get();
    STATSTG status{};
    // STATFLAG_NONAME spares the allocation of a name that would have to be freed.
    if (stream == nullptr || FAILED(stream->Stat(&status, STATFLAG_NONAME))) {
        m_lastHit = 0;
        return;
    }
    const uint64_t total = status.cbSize.QuadPart;
    uint64_t position = 0;
    // The offset behind the last complete record. It starts at the entry position, so an empty
    // list ends where it began.
    uint64_t end = 0;
    if (!Position(stream, end)) {
        m_lastHit = 0;
        return;
    }
    while (Position(stream, position) && position < total) {
        ExtBSTR name;
        // An empty name is the end mark. The read has moved past it by then, which is why the code
        // after the loop seeks back to end.
        if (FAILED(name.ReadFromStream(stream)) || IsEmpty(name)) {
            break;
        }
        uint64_t sizeOffset = 0;
        int32_t size = 0;
        if (!Position(stream, sizeOffset) || !ReadInt32(stream, size)) {
            break;
        }
        // A negative size would move the reader backwards; such a record ends the list like
        // one that runs past the end.
        if (size < 0 || sizeOffset + 4 + static_cast<uint64_t>(size) > total) {
            break;
        }
        // The offset of the size is kept, not that of the value, so that a reader can check the
        // width before it takes the bytes.
        m_records.push_back(Record{name, sizeOffset});
        end = sizeOffset + 4 + static_cast<uint64_t>(size);
        if (!SeekTo(stream, end)) {
            break;
        }
    }
    // The list's end mark (the stream form of a null text) belongs to it.
    int32_t mark = -1;
    // The preset of -1 keeps a failed read from passing for the mark's zero. With no mark, end
    // stays behind the last record.
    if (end + 4 <= total && SeekTo(stream, end) && ReadInt32(stream, mark) && mark == 0) {
        end += 4;
    }
    m_recordsEnd = end;
    // One past the last index means "no hit yet", so the first search begins at entry 0.
    m_lastHit = static_cast<int32_t>(m_records.size());
}

bool PropertyStore::FindRecord(const ExtBSTR& name) {
    // Finds a record and leaves the stream at its size field. With the names A, B, A, three reads
    // of A hit entries 0, 2 and 0 again. A name with a single record is not found twice in a row,
    // so callers should read it once and keep the value.
    const int32_t count = static_cast<int32_t>(m_records.size());
    if (count == 0 || !m_stream) {
        return false;
    }
    const ExtBSTR wanted = RecordName(name);
    // Cyclically from the entry after the last hit, never comparing the last hit itself, so
    // repeated names are found one occurrence per read.
    const bool lastHitIsEntry = m_lastHit >= 0 && m_lastHit < count;
    // Leaving out the last hit makes one step fewer; with no last hit, starting from -1 makes
    // entry 0 the first one compared.
    const int32_t steps = lastHitIsEntry ? count - 1 : count;
    int32_t index = lastHitIsEntry ? m_lastHit : -1;
    for (int32_t step = 0; step < steps; ++step) {
        index = index + 1 >= count ? 0 : index + 1;
        if (m_records[static_cast<size_t>(index)].name == wanted) {
            if (!SeekTo(m_stream.Get(), m_records[static_cast<size_t>(index)].sizeOffset)) {
                return false;
            }
            // Moved on only after the seek has worked, so a failed seek does not use up the
            // occurrence.
            m_lastHit = index;
            return true;
        }
    }
    return false;
}

// Returns true only for a record of exactly this width. On false the destination is untouched, so
// callers can return their default.
bool PropertyStore::ReadRaw(const ExtBSTR& name, void* destination, uint32_t width) {
    if (!FindRecord(name)) {
        return false;
    }
    int32_t size = 0;
    if (!ReadInt32(m_stream.Get(), size) || size != static_cast<int32_t>(width)) {
        return false; // a record of another width keeps the default
    }
    // The bytes are gathered here first, so a read that stops short never leaves half a value in
    // the destination. Eight bytes fit the widest number, a double.
    std::array<uint8_t, 8> bytes{};
    if (width > bytes.size() || !ReadExact(m_stream.Get(), bytes.data(), width)) {
        return false;
    }
    std::memcpy(destination, bytes.data(), width);
    return true;
}

bool PropertyStore::ReadRawString(const ExtBSTR& name, ExtBSTR& text) {
    // Look the record up before touching the text: no record keeps it.
    const int32_t previousHit = m_lastHit;
    if (!FindRecord(name)) {
        return false;
    }
    text = ExtBSTR(u"");
    int32_t size = 0;
    // A size of 0 is what a null text leaves behind, and it reads as empty.
    if (!ReadInt32(m_stream.Get(), size) || size < 1 ||
        size > static_cast<int32_t>(kMaxStringRecordBytes)) {
        m_lastHit = previousHit;
        return true;
    }
    // Filled with zeros, so after a short read the remaining units are terminators and the text
    // ends where the data did.
    std::vector<uint8_t> bytes(static_cast<size_t>(size), 0);
    ULONG read = 0;
    if (FAILED(m_stream->Read(bytes.data(), static_cast<ULONG>(size), &read))) {
        return true;
    }
    // Two bytes make a unit, low byte first: 61 00 62 00 00 00 gives "ab" and its terminator. An
    // odd last byte is dropped.
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    text = ExtBSTR(units.c_str()); // up to the terminator
    return true;
}

// Writes what comes before the value. False means the value must not follow: either this is not a
// stream or storage run, which is not noted as a failure, or a write failed, which is.
bool PropertyStore::WriteRaw(const ExtBSTR& name, uint32_t size, bool isString) {
    if ((m_mode != modeStream && m_mode != modeStorage) || !m_stream) {
        return false;
    }
    if (!NoteWrite(SUCCEEDED(RecordName(name).WriteToStream(m_stream.Get())))) {
        return false;
    }
    // A text's own stream form begins with its byte size, so writing a size here would put it in
    // twice. The size argument is ignored for strings.
    if (isString) {
        return true;
    }
    std::array<uint8_t, 4> bytes{};
    PutInt32(bytes.data(), size);
    return NoteWrite(WriteExact(m_stream.Get(), bytes.data(), 4));
}

// The flag is only ever set here, so one failed write marks the whole save even if later writes
// succeed.
bool PropertyStore::NoteWrite(bool written) {
    if (!written) {
        m_bWriteFailed = true;
    }
    return written;
}

void PropertyStore::WriteNumberRecord(const ExtBSTR& name, const uint8_t* bytes, uint32_t size) {
    if (WriteRaw(name, size, false)) {
        NoteWrite(WriteExact(m_stream.Get(), bytes, size));
    }
}

void PropertyStore::WriteIni(const ExtBSTR& name, const ExtBSTR& text) {
    // Straight to the file, past the ini cache. A write the file refuses is noted, as for a
    // stream, so that the save does not report settings that were not stored as saved.
    if (m_iniPath.Length() == 0) {
        return;
    }
    // To the profile API a null key or null text means "delete", so OrEmpty passes an empty text
    // in place of null.
    NoteWrite(WritePrivateProfileStringW(OrEmpty(SectionName()), OrEmpty(name), OrEmpty(text),
                                         m_iniPath.Get()) != FALSE);
}

void PropertyStore::WriteBag(const ExtBSTR& name, VARIANT& value) {
    if (m_bag) {
        m_bag->Write(OrEmpty(name), &value); // the bag's answer is not looked at
    }
}

// True says only that the bag answered. It may have changed the variant's type, so callers check
// vt again before they use the value.
bool PropertyStore::ReadBag(const ExtBSTR& name, VARIANT& value) {
    return m_bag && SUCCEEDED(m_bag->Read(OrEmpty(name), &value, nullptr));
}

// --- typed reads ---------------------------------------------------------------------------

int32_t PropertyStore::ReadInt(const ExtBSTR& name, int32_t defaultValue) {
    switch (m_mode) {
    case modeDefaultFile:
    case modeFile:
        return m_iniCache.ReadInt(m_iniPath, SectionName(), name, defaultValue);
    case modePropertyBag: {
        VARIANT value;
        VariantInit(&value);
        // The preset type tells the bag what is wanted, and the value offers the default. An
        // answer of another type is dropped in favour of the default.
        value.vt = VT_I4;
        value.lVal = defaultValue;
        return ReadBag(name, value) && value.vt == VT_I4 ? value.lVal : defaultValue;
    }
    case modeStorage:
    case modeStream: {
        std::array<uint8_t, 4> bytes{};
        return ReadRaw(name, bytes.data(), 4) ? static_cast<int32_t>(GetUInt32(bytes.data()))
                                              : defaultValue;
    }
    case modeNone:
        break;
    }
    return defaultValue;
}

// Differs from ReadInt only for ini files, where WriteULong stores large values as unsigned
// digits. The text "4000000000" comes back as -294967296, the same 32 bits, which the caller can
// cast to uint32_t.
int32_t PropertyStore::ReadLong(const ExtBSTR& name, int32_t defaultValue) {
    if (m_mode != modeDefaultFile && m_mode != modeFile) {
        return ReadInt(name, defaultValue);
    }
    ExtBSTR text;
    if (!m_iniCache.ReadString(m_iniPath, SectionName(), name, text)) {
        return defaultValue;
    }
    uint32_t bits = 0;
    if (UnsignedBeyondSigned(text, bits)) {
        return static_cast<int32_t>(bits);
    }
    return text.ToLong();
}

double PropertyStore::ReadDouble(const ExtBSTR& name, double defaultValue) {
    switch (m_mode) {
    case modeDefaultFile:
    case modeFile:
        return m_iniCache.ReadDouble(m_iniPath, SectionName(), name, defaultValue);
    case modePropertyBag: {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_R8;
        value.dblVal = defaultValue;
        return ReadBag(name, value) && value.vt == VT_R8 ? value.dblVal : defaultValue;
    }
    case modeStorage:
    case modeStream: {
        std::array<uint8_t, 8> bytes{};
        if (!ReadRaw(name, bytes.data(), 8)) {
            return defaultValue;
        }
        // Joins the two halves, low one first, as WriteDouble stored them; memcpy then takes over
        // the bit pattern without a numeric conversion.
        const uint64_t bits =
            GetUInt32(bytes.data()) | (static_cast<uint64_t>(GetUInt32(bytes.data() + 4)) << 32);
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    case modeNone:
        break;
    }
    return defaultValue;
}

uint8_t PropertyStore::ReadByte(const ExtBSTR& name, uint8_t defaultValue) {
    switch (m_mode) {
    case modeDefaultFile:
    case modeFile:
        // Only the low eight bits are kept: an ini value of 300 reads as 44.
        return static_cast<uint8_t>(
            m_iniCache.ReadInt(m_iniPath, SectionName(), name, defaultValue) & 0xFF);
    case modePropertyBag: {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_UI1;
        value.bVal = defaultValue;
        return ReadBag(name, value) && value.vt == VT_UI1 ? value.bVal : defaultValue;
    }
    case modeStorage:
    case modeStream: {
        uint8_t value = 0;
        return ReadRaw(name, &value, 1) ? value : defaultValue;
    }
    case modeNone:
        break;
    }
    return defaultValue;
}

bool PropertyStore::ReadBool(const ExtBSTR& name, bool defaultValue) {
    switch (m_mode) {
    case modeDefaultFile:
    case modeFile:
        return m_iniCache.ReadBool(m_iniPath, SectionName(), name, defaultValue);
    case modePropertyBag: {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BOOL;
        value.boolVal = defaultValue ? VARIANT_TRUE : VARIANT_FALSE;
        return ReadBag(name, value) && value.vt == VT_BOOL ? value.boolVal != 0 : defaultValue;
    }
    case modeStorage:
    case modeStream: {
        uint8_t value = 0;
        // Any byte other than zero counts as true, though WriteBool stores only 0 and 1.
        return ReadRaw(name, &value, 1) ? value != 0 : defaultValue;
    }
    case modeNone:
        break;
    }
    return defaultValue;
}

void PropertyStore::ReadString(const ExtBSTR& name, ExtBSTR& value) {
    // value is the default on entry and the result on return; it stays as it was when the name is
    // not found.
    switch (m_mode) {
    case modeDefaultFile:
    case modeFile:
        m_iniCache.ReadString(m_iniPath, SectionName(), name, value);
        return;
    case modePropertyBag: {
        OwnedVariant bagValue;
        bagValue.Get().vt = VT_BSTR;
        // The bag gets a copy of the default, which it may replace; OwnedVariant owns whichever
        // text is in there at the end.
        bagValue.Get().bstrVal =
            SysAllocStringLen(OrEmpty(value), static_cast<UINT>(value.Length()));
        if (ReadBag(name, bagValue.Get()) && bagValue.Get().vt == VT_BSTR) {
            // The bag's text as it was written: only ini texts lose their blanks.
            value = ExtBSTR(bagValue.Get().bstrVal == nullptr ? u"" : bagValue.Get().bstrVal);
        }
        return;
    }
    case modeStorage:
    case modeStream: {
        // The record's text as it was written: only ini texts lose their blanks.
        ExtBSTR text;
        if (ReadRawString(name, text)) {
            value = text;
        }
        return;
    }
    case modeNone:
        break;
    }
}

// --- typed writes --------------------------------------------------------------------------

void PropertyStore::WriteLong(const ExtBSTR& name, int32_t value) {
    switch (m_mode) {
    case modeFile:
        WriteIni(name, ExtBSTR(value));
        break;
    case modePropertyBag: {
        VARIANT bagValue;
        VariantInit(&bagValue);
        bagValue.vt = VT_I4;
        bagValue.lVal = value;
        WriteBag(name, bagValue);
        break;
    }
    case modeStorage:
    case modeStream: {
        std::array<uint8_t, 4> bytes{};
        PutInt32(bytes.data(), static_cast<uint32_t>(value));
        WriteNumberRecord(name, bytes.data(), 4);
        break;
    }
    // The default file is only read from, so typed writes during such a run are dropped without
    // being noted as failures.
    case modeNone:
    case modeDefaultFile:
        break;
    }
}

// An ini file gets the unsigned digits, such as 4000000000. The other modes have only a signed
// 32-bit form and store the same bits as -294967296. ReadLong brings both back to the same value.
void PropertyStore::WriteULong(const ExtBSTR& name, uint32_t value) {
    if (m_mode == modeFile) {
        WriteIni(name, ExtBSTR(value));
    } else {
        WriteLong(name, static_cast<int32_t>(value));
    }
}

void PropertyStore::WriteDouble(const ExtBSTR& name, double value) {
    switch (m_mode) {
    case modeFile:
        WriteIni(name, ExtBSTR(value));
        break;
    case modePropertyBag: {
        VARIANT bagValue;
        VariantInit(&bagValue);
        bagValue.vt = VT_R8;
        bagValue.dblVal = value;
        WriteBag(name, bagValue);
        break;
    }
    case modeStorage:
    case modeStream: {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        std::array<uint8_t, 8> bytes{};
        // Low half first, so the eight bytes are little-endian on any host: 1.0 is stored as 00 00
        // 00 00 00 00 F0 3F.
        PutInt32(bytes.data(), static_cast<uint32_t>(bits));
        PutInt32(bytes.data() + 4, static_cast<uint32_t>(bits >> 32));
        WriteNumberRecord(name, bytes.data(), 8);
        break;
    }
    case modeNone:
    case modeDefaultFile:
        break;
    }
}

void PropertyStore::WriteByte(const ExtBSTR& name, uint8_t value) {
    switch (m_mode) {
    case modeFile:
        WriteIni(name, ExtBSTR(static_cast<uint32_t>(value)));
        break;
    case modePropertyBag: {
        VARIANT bagValue;
        VariantInit(&bagValue);
        bagValue.vt = VT_UI1;
        bagValue.bVal = value;
        WriteBag(name, bagValue);
        break;
    }
    case modeStorage:
    case modeStream:
        WriteNumberRecord(name, &value, 1);
        break;
    case modeNone:
    case modeDefaultFile:
        break;
    }
}

void PropertyStore::WriteBool(const ExtBSTR& name, bool value) {
    switch (m_mode) {
    case modeFile:
        WriteIni(name, ExtBSTR(value ? u"TRUE" : u"FALSE"));
        break;
    case modePropertyBag: {
        VARIANT bagValue;
        VariantInit(&bagValue);
        bagValue.vt = VT_BOOL;
        bagValue.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        WriteBag(name, bagValue);
        break;
    }
    case modeStorage:
    case modeStream: {
        // One byte wide, because ReadBool asks ReadRaw for exactly that width.
        const uint8_t byte = value ? 1 : 0;
        WriteNumberRecord(name, &byte, 1);
        break;
    }
    case modeNone:
    case modeDefaultFile:
        break;
    }
}

void PropertyStore::WriteString(const ExtBSTR& name, const ExtBSTR& value) {
    switch (m_mode) {
    case modeFile:
        WriteIni(name, value);
        break;
    case modePropertyBag: {
        OwnedVariant bagValue;
        bagValue.Get().vt = VT_BSTR;
        bagValue.Get().bstrVal =
            SysAllocStringLen(OrEmpty(value), static_cast<UINT>(value.Length()));
        // A null BSTR counts as an empty text, so going on would store an empty setting in place
        // of the real one.
        if (bagValue.Get().bstrVal == nullptr) {
            throw std::bad_alloc();
        }
        WriteBag(name, bagValue.Get());
        break;
    }
    case modeStorage:
    case modeStream:
        if (WriteRaw(name, 0, true)) {
            // Writes the size and the characters together, which completes the record begun by
            // WriteRaw.
            NoteWrite(SUCCEEDED(value.WriteToStream(m_stream.Get())));
        }
        break;
    case modeNone:
    case modeDefaultFile:
        break;
    }
}

// --- composite values ----------------------------------------------------------------------

void PropertyStore::WriteRect(const ExtBSTR& name, int32_t left, int32_t top, int32_t right,
                              int32_t bottom) {
    // Stored as one text, such as "10,20,110,70", so it works the same in each mode.
    WriteString(name, ExtBSTR::Format(u"%d,%d,%d,%d", left, top, right, bottom));
}

void PropertyStore::ReadRect(const ExtBSTR& name, RECT& rect) {
    ExtBSTR text(u"");
    ReadString(name, text);
    // The rectangle passed in doubles as the fallback for the conversion.
    rect = text.ToRect(u',', rect);
}

void PropertyStore::WriteFont(const ExtBSTR& name, const FontDescription& font) {
    // Thirteen numbers, each followed by a comma, then the face name:
    // "-13,0,0,0,400,0,0,0,0,0,0,0,0,Arial". ReadFont depends on this order and on the comma after
    // the last number.
    ExtBSTR text = ExtBSTR::Format(
        u"%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,", font.lfHeight, font.lfWidth, font.lfEscapement,
        font.lfOrientation, font.lfWeight, unsigned{font.lfItalic}, unsigned{font.lfUnderline},
        unsigned{font.lfStrikeOut}, unsigned{font.lfCharSet}, unsigned{font.lfOutPrecision},
        unsigned{font.lfClipPrecision}, unsigned{font.lfQuality}, unsigned{font.lfPitchAndFamily});
    // The name may fill all 32 units with no terminator, so the whole array is taken and then cut
    // at the first zero, if there is one.
    std::u16string face(font.lfFaceName, kFaceNameUnits);
    face.resize(face.find(u'\0') == std::u16string::npos ? face.size() : face.find(u'\0'));
    text.Append(ExtBSTR(face.c_str()));
    WriteString(name, text);
}

void PropertyStore::ReadFont(const ExtBSTR& name, FontDescription& font,
                             const FontDescription& defaultFont) {
    ExtBSTR text(u"");
    ReadString(name, text);
    if (IsEmpty(text)) {
        font = defaultFont;
        return;
    }
    // In the order WriteFont uses; each number is the fallback for the field at the same index.
    // They are copied before font is assigned, so font and defaultFont may be the same object.
    const int32_t numbers[kFontFields] = {
        defaultFont.lfHeight,        defaultFont.lfWidth,         defaultFont.lfEscapement,
        defaultFont.lfOrientation,   defaultFont.lfWeight,        defaultFont.lfItalic,
        defaultFont.lfUnderline,     defaultFont.lfStrikeOut,     defaultFont.lfCharSet,
        defaultFont.lfOutPrecision,  defaultFont.lfClipPrecision, defaultFont.lfQuality,
        defaultFont.lfPitchAndFamily};
    int32_t read[kFontFields] = {};
    for (int32_t i = 0; i < kFontFields; ++i) {
        read[i] = text.FieldAsLong(i, u',', numbers[i]);
    }
    FontDescription result;
    result.lfHeight = read[0];
    result.lfWidth = read[1];
    result.lfEscapement = read[2];
    result.lfOrientation = read[3];
    result.lfWeight = read[4];
    // The last eight numbers are bytes in the structure, so anything above the low eight bits is
    // dropped.
    result.lfItalic = static_cast<uint8_t>(read[5]);
    result.lfUnderline = static_cast<uint8_t>(read[6]);
    result.lfStrikeOut = static_cast<uint8_t>(read[7]);
    result.lfCharSet = static_cast<uint8_t>(read[8]);
    result.lfOutPrecision = static_cast<uint8_t>(read[9]);
    result.lfClipPrecision = static_cast<uint8_t>(read[10]);
    result.lfQuality = static_cast<uint8_t>(read[11]);
    result.lfPitchAndFamily = static_cast<uint8_t>(read[12]);
    ExtBSTR face = text.Field(kFontFields, u',');
    // A text without a face name gets this fixed one, not the name from defaultFont.
    if (IsEmpty(face)) {
        face = ExtBSTR(u"Arial");
    }
    // Cut to 31 units so that the terminator on the line after the copy still fits the array.
    const int32_t units = std::min(face.Length(), kFaceNameUnits - 1);
    std::memcpy(result.lfFaceName, face.Get(), static_cast<size_t>(units) * sizeof(char16_t));
    result.lfFaceName[units] = u'\0';
    font = result;
}

// --- nested objects and storage helpers ------------------------------------------------------

void PropertyStore::SaveObject(const ExtBSTR& name, IUnknown* object) {
    if (object == nullptr) {
        return;
    }
    // In a storage each nested object gets a sub-storage of its own under its name. The steps are
    // chained, so the child is committed only if its Save succeeded.
    if (m_mode == modeStorage) {
        ComPtr<IPersistStorage> persist;
        ComPtr<IStorage> child;
        if (SUCCEEDED(object->QueryInterface(IID_IPersistStorage, persist.PutVoid())) &&
            SUCCEEDED(CreateSubStorage(m_storage.Get(), name, child.ReleaseAndGetAddressOf())) &&
            SUCCEEDED(persist->Save(child.Get(), m_sameAsLoad))) {
            child->Commit(STGC_DEFAULT);
        }
    } else if (m_mode == modeStream || m_mode == modeFile || m_mode == modePropertyBag) {
        ComPtr<IPersistPropertyBag> persist;
        if (SUCCEEDED(object->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()))) {
            // This object acts as the bag, so the nested values land in the same stream, file or
            // bag under prefixed names. The earlier prefix comes back afterwards, or the owner's
            // next nested calls would carry the wrong one.
            const ExtBSTR previous = m_nestedPrefix;
            m_nestedPrefix = name;
            persist->Save(static_cast<IPropertyBag*>(this), FALSE, TRUE);
            m_nestedPrefix = previous;
        }
    }
}

void PropertyStore::LoadObject(const ExtBSTR& name, IUnknown* object) {
    if (object == nullptr) {
        return;
    }
    // The child storage is looked up, not created; if it is missing, the object keeps its current
    // state.
    if (m_mode == modeStorage) {
        ComPtr<IPersistStorage> persist;
        ComPtr<IStorage> child;
        if (SUCCEEDED(object->QueryInterface(IID_IPersistStorage, persist.PutVoid())) &&
            SUCCEEDED(OpenSubStorage(m_storage.Get(), name, child.ReleaseAndGetAddressOf()))) {
            persist->Load(child.Get());
        }
    } else if (m_mode != modeNone) {
        // Unlike saving, this branch covers the default file as well, so nested objects also get
        // their first settings from InitNew.
        ComPtr<IPersistPropertyBag> persist;
        if (SUCCEEDED(object->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()))) {
            const ExtBSTR previous = m_nestedPrefix;
            m_nestedPrefix = name;
            persist->Load(static_cast<IPropertyBag*>(this), nullptr);
            m_nestedPrefix = previous;
        }
    }
}

HRESULT PropertyStore::CreateSubStream(IStorage* storage, const ExtBSTR& name, IStream** stream) {
    if (stream == nullptr) {
        return E_POINTER;
    }
    *stream = nullptr;
    if (storage == nullptr || IsEmpty(name)) {
        return E_INVALIDARG;
    }
    // STGM_CREATE replaces a stream of the same name, so records of an earlier save cannot linger
    // behind the new ones.
    return storage->CreateStream(name.Get(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                                 0, stream);
}

HRESULT PropertyStore::OpenSubStream(IStorage* storage, const ExtBSTR& name, IStream** stream) {
    return OpenElement(storage, name, STGTY_STREAM, stream);
}

HRESULT PropertyStore::CreateSubStorage(IStorage* storage, const ExtBSTR& name, IStorage** child) {
    if (child == nullptr) {
        return E_POINTER;
    }
    *child = nullptr;
    if (storage == nullptr || IsEmpty(name)) {
        return E_INVALIDARG;
    }
    // As with streams, an existing child of this name is replaced, so the nested object starts
    // from an empty storage.
    return storage->CreateStorage(name.Get(), STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                  0, 0, child);
}

HRESULT PropertyStore::OpenSubStorage(IStorage* storage, const ExtBSTR& name, IStorage** child) {
    return OpenElement(storage, name, STGTY_STORAGE, child);
}
