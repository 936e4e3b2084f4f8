/*
 * Drives PropertyStore through its routes for saving and loading: stream, storage, property bag
 * and ini file. A test gives a CSettings object its save and load functions and calls Save, Load
 * or InitNew on one interface; the store calls back into those functions, whose typed Write and
 * Read calls reach whichever medium is open. Binary results are compared with bytes from
 * PropertyRecordWriter, ini results with the file's content. When a run is over the store must be
 * back in modeNone.
 */
#include "common/settings/PropertyStore.h"

#include "platform/com/ComObject.h"
#include "platform/com/Memory.h"
#include "platform/com/Variant.h"
#include "platform/fs/TextCodec.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/PropertyRecordWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::PropertyRecordWriter;

// The base class is given the address of this value, so it stands at namespace scope, where it
// outlives the objects that use it.
constexpr CLSID kSettingsClsid = MakeGuid("6B1D2A1E-3F4C-4E5B-9A7D-0C1E2F3A4B5C");

std::string Show(const ExtBSTR& text) {
    return platform::fs::Utf16ToUtf8(std::u16string_view(text.Get(), text.Length()));
}

// An owner whose settings are whatever the test's functions read and write.
class CSettings : public PropertyStore {
public:
    CSettings() : PropertyStore(&kSettingsClsid) {}

    // Both functions do nothing until a test replaces them, so a test sets just the side it needs.
    // They often capture the test's variables by reference, so those must live until the Save or
    // Load call is over.
    std::function<void(CSettings&)> save = [](CSettings&) {};
    std::function<void(CSettings&)> load = [](CSettings&) {};
    // The name that ties the values to their owner: it is the prefix of stream records, the name
    // of the stream in a storage and the section of an ini file.
    ExtBSTR section{u"Detail"};
    ExtBSTR defaultFile;

protected:
    void SaveProperties() override { save(*this); }
    void LoadProperties() override { load(*this); }
    void GetSectionName(ExtBSTR& name) override { name = section; }
    void GetDefaultFilePath(ExtBSTR& path) override { path = defaultFile; }
};

// Returns a counted reference. CSettings is a COM object and is not meant to live on the stack or
// to be deleted directly.
ComPtr<CSettings> MakeSettings() {
    return MakeComObject<CSettings>();
}

// Reads the whole stream from its start, wherever it stood, and leaves it at the end. A caller
// that wants to load from it afterwards has to rewind it first.
std::vector<uint8_t> BytesOf(IStream* stream) {
    // STATFLAG_NONAME leaves the name out of the answer, so there is no string to free afterwards.
    STATSTG status{};
    EXPECT_EQ(stream->Stat(&status, STATFLAG_NONAME), S_OK);
    std::vector<uint8_t> bytes(status.cbSize.QuadPart);
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr), S_OK);
    ULONG read = 0;
    EXPECT_EQ(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), S_OK);
    return bytes;
}

ComPtr<IStream> StreamOf(const std::vector<uint8_t>& bytes) {
    ComPtr<IStream> stream;
    // Attach takes over the reference that SHCreateMemStream returns; assigning the pointer in the
    // usual way would count it twice and leak the stream. The bytes are copied into the stream, so
    // the vector need not outlive it.
    stream.Attach(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
    return stream;
}

// Saves owner into a new memory stream, positioned at its start again.
ComPtr<IStream> SavedStream(CSettings& owner) {
    ComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(nullptr, 0));
    // The store implements several interfaces with a Save of their own, so the cast chooses the
    // route. The tests make their calls in this way throughout.
    EXPECT_EQ(static_cast<IPersistStream&>(owner).Save(stream.Get(), TRUE), S_OK);
    // Saving leaves the position behind the end mark, where a load would find nothing.
    stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
    return stream;
}

TEST(PropertyStore, StreamFormIsByteExact) {
    ComPtr<CSettings> owner = MakeSettings();
    owner->save = [](CSettings& s) { s.WriteLong(ExtBSTR(u"Level"), 3); };
    const ComPtr<IStream> stream = SavedStream(*owner);
    // A record is the name with the section in front, the size of the value and the value; one end
    // mark closes the object.
    EXPECT_EQ(BytesOf(stream.Get()),
              PropertyRecordWriter().Name(u"Detail.Level").Size(4).Int32(3).End().Bytes());
    EXPECT_EQ(owner->Mode(), PropertyStore::modeNone);
}

TEST(PropertyStore, StorageFormIsOneStreamNamedAfterTheSection) {
    ComPtr<CSettings> owner = MakeSettings();
    owner->save = [](CSettings& s) { s.WriteLong(ExtBSTR(u"Level"), 3); };
    ComPtr<IStorage> storage;
    ASSERT_EQ(CreateMemoryStorage(storage.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(static_cast<IPersistStorage&>(*owner).Save(storage.Get(), FALSE), S_OK);
    ComPtr<IStream> stream;
    ASSERT_EQ(PropertyStore::OpenSubStream(storage.Get(), ExtBSTR(u"Detail"),
                                           stream.ReleaseAndGetAddressOf()),
              S_OK);
    // The record's name is "Level" without "Detail.", because here the stream itself carries the
    // section's name.
    EXPECT_EQ(BytesOf(stream.Get()),
              PropertyRecordWriter().Name(u"Level").Size(4).Int32(3).End().Bytes());
    // Load opens the same stream again, and structured storage lets a stream be open once at a
    // time, so this reference has to go first.
    stream.Reset();

    int32_t level = 0;
    // The default of -1 differs from the stored 3, so a record that is not found cannot pass for
    // one that is.
    owner->load = [&](CSettings& s) { level = s.ReadLong(ExtBSTR(u"Level"), -1); };
    EXPECT_EQ(static_cast<IPersistStorage&>(*owner).Load(storage.Get()), S_OK);
    EXPECT_EQ(level, 3);

    // A storage without the object's stream.
    ComPtr<CSettings> fresh = MakeSettings();
    fresh->section = ExtBSTR(u"Other");
    // Finding no stream is not an error: S_FALSE says that there was nothing to load.
    EXPECT_EQ(static_cast<IPersistStorage&>(*fresh).Load(storage.Get()), S_FALSE);
}

// Every typed value written and read back through each binary route.
TEST(PropertyStore, TypedValuesRoundTripThroughStreamStorageAndBag) {
    struct Values {
        int32_t i = 0;
        uint32_t u = 0;
        double d = 0;
        uint8_t b = 0;
        bool flag = false;
        ExtBSTR text;
        RECT rect{};
    };
    // Captures nothing, so all three routes write exactly the same values and any difference comes
    // from the medium.
    const auto save = [](CSettings& s) {
        s.WriteLong(ExtBSTR(u"I"), -7);
        s.WriteULong(ExtBSTR(u"U"), 4000000000u);
        // 0.1 has no exact binary form. Comparing it with == afterwards shows that the 64 bits
        // were kept and no text conversion came between.
        s.WriteDouble(ExtBSTR(u"D"), 0.1);
        s.WriteByte(ExtBSTR(u"B"), 200);
        s.WriteBool(ExtBSTR(u"F"), true);
        s.WriteString(ExtBSTR(u"S"), ExtBSTR(u"  Karte "));
        s.WriteRect(ExtBSTR(u"R"), 1, -2, 3, 4);
    };
    // The function returned keeps a reference to v, so the Values object must still exist when
    // Load runs. Each block below declares it before the owner uses it.
    const auto loadInto = [](Values& v) {
        return [&v](CSettings& s) {
            v.i = s.ReadInt(ExtBSTR(u"I"), 0);
            // 4000000000 is above the largest int32_t, so ReadLong gives the same 32 bits as
            // -294967296; the cast makes the written number of them again.
            v.u = static_cast<uint32_t>(s.ReadLong(ExtBSTR(u"U"), 0));
            v.d = s.ReadDouble(ExtBSTR(u"D"), 0);
            v.b = s.ReadByte(ExtBSTR(u"B"), 0);
            v.flag = s.ReadBool(ExtBSTR(u"F"), false);
            // ReadString leaves the text alone when the name is not found, so a lost record would
            // show here as "default".
            v.text = ExtBSTR(u"default");
            s.ReadString(ExtBSTR(u"S"), v.text);
            s.ReadRect(ExtBSTR(u"R"), v.rect);
        };
    };
    const auto check = [](const Values& v) {
        EXPECT_EQ(v.i, -7);
        EXPECT_EQ(v.u, 4000000000u);
        EXPECT_EQ(v.d, 0.1);
        EXPECT_EQ(v.b, 200);
        EXPECT_TRUE(v.flag);
        // Only ini texts are trimmed; a record or bag text comes back as it was written.
        EXPECT_EQ(Show(v.text), "  Karte ");
        EXPECT_EQ(v.rect.left, 1);
        EXPECT_EQ(v.rect.top, -2);
        EXPECT_EQ(v.rect.right, 3);
        EXPECT_EQ(v.rect.bottom, 4);
    };
    {
        SCOPED_TRACE("stream");
        // A new owner, medium and Values for each route, so nothing left by one can make the next
        // one pass.
        ComPtr<CSettings> owner = MakeSettings();
        owner->save = save;
        const ComPtr<IStream> stream = SavedStream(*owner);
        Values v;
        owner->load = loadInto(v);
        ASSERT_EQ(static_cast<IPersistStream&>(*owner).Load(stream.Get()), S_OK);
        check(v);
    }
    {
        SCOPED_TRACE("storage");
        ComPtr<CSettings> owner = MakeSettings();
        owner->save = save;
        ComPtr<IStorage> storage;
        ASSERT_EQ(CreateMemoryStorage(storage.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(static_cast<IPersistStorage&>(*owner).Save(storage.Get(), FALSE), S_OK);
        Values v;
        owner->load = loadInto(v);
        ASSERT_EQ(static_cast<IPersistStorage&>(*owner).Load(storage.Get()), S_OK);
        check(v);
    }
    {
        SCOPED_TRACE("property bag");
        ComPtr<CSettings> owner = MakeSettings();
        owner->save = save;
        ComPtr<IPropertyBag> bag;
        ASSERT_EQ(CreatePropertyBag(bag.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(static_cast<IPersistPropertyBag&>(*owner).Save(bag.Get(), TRUE, TRUE), S_OK);
        // Looks into the bag directly: the value lies under its plain name "I", without the
        // section, and as a VT_I4 that a host can read without knowing the store.
        VARIANT level;
        VariantInit(&level);
        ASSERT_EQ(bag->Read(u"I", &level, nullptr), S_OK);
        EXPECT_EQ(level.vt, VT_I4);
        Values v;
        owner->load = loadInto(v);
        ASSERT_EQ(static_cast<IPersistPropertyBag&>(*owner).Load(bag.Get(), nullptr), S_OK);
        check(v);
    }
}

TEST(PropertyStore, StreamReadsFindEachRecordOncePerOccurrence) {
    // Two records share a name, with another between them, so the result depends on where each
    // search starts.
    const std::vector<uint8_t> bytes = PropertyRecordWriter()
                                           .Name(u"Detail.Level")
                                           .Size(4)
                                           .Int32(1)
                                           .Name(u"Detail.Other")
                                           .Size(4)
                                           .Int32(9)
                                           .Name(u"Detail.Level")
                                           .Size(4)
                                           .Int32(2)
                                           .End()
                                           .Bytes();
    std::vector<int32_t> twice;
    std::vector<int32_t> once;
    ComPtr<CSettings> owner = MakeSettings();
    owner->load = [&](CSettings& s) {
        // A search goes on behind the record found last and wraps round at the end. The first read
        // gives 1, the second passes Other and gives 2, the third starts over and gives 1 again.
        for (int i = 0; i < 3; ++i) {
            twice.push_back(s.ReadLong(ExtBSTR(u"Level"), -1));
        }
        for (int i = 0; i < 2; ++i) {
            once.push_back(s.ReadLong(ExtBSTR(u"Other"), -1));
        }
    };
    ASSERT_EQ(static_cast<IPersistStream&>(*owner).Load(StreamOf(bytes).Get()), S_OK);
    EXPECT_EQ(twice, (std::vector<int32_t>{1, 2, 1}));
    EXPECT_EQ(once, (std::vector<int32_t>{9, -1})); // read twice in a row: the default
}

TEST(PropertyStore, DamagedStreamsKeepTheRecordsBeforeTheDamage) {
    // The three numbers are what ReadLong must give for A, B and C, where -1 is the default and
    // means not found.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t first;  // Detail.A
        int32_t second; // Detail.B
        int32_t third;  // Detail.C, after the damage
    };
    // A function and not a stored writer, so each row starts from a fresh copy of one good record
    // and adds its own damage.
    const auto a = [] { return PropertyRecordWriter().Name(u"Detail.A").Size(4).Int32(1); };
    // A record that breaks the layout ends the search, so C is lost with it. A record whose size
    // merely does not suit the type, one byte for a number, gives the default and is stepped over,
    // so C is still read as 3.
    const Case cases[] = {
        // A negative size would move the reader back to the first record again and again.
        {"negative size",
         a().Name(u"Detail.B").Size(-30).Name(u"Detail.C").Size(4).Int32(3).End().Bytes(), 1, -1,
         -1},
        {"size past the end", a().Name(u"Detail.B").Size(400).Int32(2).Bytes(), 1, -1, -1},
        {"no end mark", a().Bytes(), 1, -1, -1},
        {"name count of 4098", a().Int32(4098).Name(u"Detail.B").Bytes(), 1, -1, -1},
        {"byte record read as a number",
         a().Name(u"Detail.B").Size(1).Byte(7).Name(u"Detail.C").Size(4).Int32(3).End().Bytes(), 1,
         -1, 3},
        {"empty stream", {}, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<CSettings> owner = MakeSettings();
        // Zeros differ from both the default and the stored values, so a load function that is not
        // called fails the row.
        int32_t values[3] = {};
        owner->load = [&](CSettings& s) {
            values[0] = s.ReadLong(ExtBSTR(u"A"), -1);
            values[1] = s.ReadLong(ExtBSTR(u"B"), -1);
            values[2] = s.ReadLong(ExtBSTR(u"C"), -1);
        };
        // Damage is not reported: each row expects S_OK, even the empty stream, and the owner goes
        // on with its defaults.
        EXPECT_EQ(static_cast<IPersistStream&>(*owner).Load(StreamOf(c.bytes).Get()), S_OK);
        EXPECT_EQ(values[0], c.first);
        EXPECT_EQ(values[1], c.second);
        EXPECT_EQ(values[2], c.third);
    }
}

// A record that is there but has a size no text can have gives an empty text, while a name that is
// not there keeps the caller's value. The text "ok" behind it shows that the stream is still read
// in step.
TEST(PropertyStore, StringRecordSizeOutOfRangeGivesEmptyText) {
    const std::vector<uint8_t> bytes = PropertyRecordWriter()
                                           .Name(u"Detail.S")
                                           .Size(0)
                                           .Name(u"Detail.T")
                                           .Text(u"ok")
                                           .End()
                                           .Bytes();
    ExtBSTR s(u"default");
    ExtBSTR t(u"default");
    ExtBSTR missing(u"default");
    ComPtr<CSettings> owner = MakeSettings();
    owner->load = [&](CSettings& store) {
        store.ReadString(ExtBSTR(u"S"), s);
        store.ReadString(ExtBSTR(u"T"), t);
        store.ReadString(ExtBSTR(u"Missing"), missing);
    };
    ASSERT_EQ(static_cast<IPersistStream&>(*owner).Load(StreamOf(bytes).Get()), S_OK);
    EXPECT_EQ(Show(s), "");
    EXPECT_EQ(Show(t), "ok");
    EXPECT_EQ(Show(missing), "default");
}

TEST(PropertyStore, NestedObjectsSaveUnderTheirName) {
    ComPtr<CSettings> inner = MakeSettings();
    // This name must not turn up in any result below: a nested object is stored under the name its
    // owner passes, here "Pen".
    inner->section = ExtBSTR(u"Inner");
    inner->save = [](CSettings& s) { s.WriteLong(ExtBSTR(u"Width"), 5); };
    int32_t width = 0;
    inner->load = [&](CSettings& s) { width = s.ReadLong(ExtBSTR(u"Width"), -1); };

    // Declared after inner, so it is destroyed first and the references its functions hold to
    // inner stay valid.
    ComPtr<CSettings> outer = MakeSettings();
    outer->save = [&](CSettings& s) {
        // The cast picks one of the several interfaces CSettings offers; the same pointer serves
        // the stream route and the storage route.
        s.SaveObject(ExtBSTR(u"Pen"), static_cast<IPersistStorage*>(inner.Get()));
    };
    outer->load = [&](CSettings& s) {
        s.LoadObject(ExtBSTR(u"Pen"), static_cast<IPersistStorage*>(inner.Get()));
    };

    // In a stream the nested values are records of the owner named after the object.
    const ComPtr<IStream> stream = SavedStream(*outer);
    EXPECT_EQ(BytesOf(stream.Get()),
              PropertyRecordWriter().Name(u"Detail.Pen.Width").Size(4).Int32(5).End().Bytes());
    // BytesOf has read to the end, so the stream is rewound before loading.
    stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(static_cast<IPersistStream&>(*outer).Load(stream.Get()), S_OK);
    EXPECT_EQ(width, 5);

    // In a storage the nested object gets a sub-storage of that name.
    ComPtr<IStorage> storage;
    ASSERT_EQ(CreateMemoryStorage(storage.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(static_cast<IPersistStorage&>(*outer).Save(storage.Get(), FALSE), S_OK);
    ComPtr<IStorage> pen;
    ASSERT_EQ(
        PropertyStore::OpenSubStorage(storage.Get(), ExtBSTR(u"Pen"), pen.ReleaseAndGetAddressOf()),
        S_OK);
    // Released before Load opens the same sub-storage again, for the same reason as with a stream.
    pen.Reset();
    // Still 5 from the stream route; without the reset the last check would pass even if nothing
    // were loaded.
    width = 0;
    ASSERT_EQ(static_cast<IPersistStorage&>(*outer).Load(storage.Get()), S_OK);
    EXPECT_EQ(width, 5);
}

// Without a section name the values would have no place to go, so each route answers S_FALSE
// before it calls the owner, and the stream stays empty.
TEST(PropertyStore, EmptySectionNameSavesNothing) {
    ComPtr<CSettings> owner = MakeSettings();
    owner->section = ExtBSTR(u"");
    bool called = false;
    owner->save = [&](CSettings&) { called = true; };
    ComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(nullptr, 0));
    EXPECT_EQ(static_cast<IPersistStream&>(*owner).Save(stream.Get(), TRUE), S_FALSE);
    ComPtr<IStorage> storage;
    ASSERT_EQ(CreateMemoryStorage(storage.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(static_cast<IPersistStorage&>(*owner).Save(storage.Get(), FALSE), S_FALSE);
    // The folder /tmp exists on a usual Linux system, so S_FALSE comes from the empty section and
    // not from a folder that is not there, which gives the same answer.
    EXPECT_EQ(static_cast<IPersistFile&>(*owner).Save(u"/tmp/x.ini", FALSE), S_FALSE);
    EXPECT_FALSE(called);
    EXPECT_TRUE(BytesOf(stream.Get()).empty());
}

TEST(PropertyStore, OwnerFailuresAreSwallowedAndTheRunEnds) {
    ComPtr<CSettings> owner = MakeSettings();
    // The exception comes after one complete record. SavedStream expects S_OK all the same, and
    // the bytes show that the record is kept and the end mark still written, so the stream can be
    // loaded.
    owner->save = [](CSettings& s) {
        s.WriteLong(ExtBSTR(u"Level"), 3);
        throw std::runtime_error("owner failed");
    };
    const ComPtr<IStream> stream = SavedStream(*owner);
    EXPECT_EQ(BytesOf(stream.Get()),
              PropertyRecordWriter().Name(u"Detail.Level").Size(4).Int32(3).End().Bytes());
    EXPECT_EQ(owner->Mode(), PropertyStore::modeNone);
    // The store must let go of the stream even when the owner's function threw, or it would keep
    // the host's stream alive.
    EXPECT_FALSE(owner->GetStream());
}

// A stream that takes `budget` bytes and then refuses, with an error or by writing less.
class CFullStream final : public ComObject<CFullStream, IStream> {
public:
    // With shortOnly the stream answers S_OK and reports fewer bytes than asked, so a caller that
    // looks at the result code alone misses the loss.
    CFullStream(size_t budget, bool shortOnly) : m_budget(budget), m_shortOnly(shortOnly) {}

    // The store needs nothing but Write to save. The calls that answer E_NOTIMPL make a save fail,
    // or go unnoticed, if it ever starts to depend on seeking or on the stream's size.
    HRESULT Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT Write(const void*, ULONG cb, ULONG* pcbWritten) override {
        // Takes the part that still fits, as a full medium does. With 20 bytes left, a write of 26
        // stores 20 and the next one stores nothing.
        const size_t n = std::min<size_t>(cb, m_budget);
        m_budget -= n;
        // COM lets the caller pass null here when it does not want the count.
        if (pcbWritten != nullptr) {
            *pcbWritten = static_cast<ULONG>(n);
        }
        return n == cb || m_shortOnly ? S_OK : STG_E_MEDIUMFULL;
    }
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
        return E_NOTIMPL;
    }
    HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

private:
    // Bytes still accepted. It shrinks with each Write and is not refilled, so a stream serves for
    // one save.
    size_t m_budget;
    bool m_shortOnly;
};

// The record Detail.Level = 3 and the end mark take 42 bytes; a stream that cannot take them
// all makes the save fail instead of answering S_OK for settings that were not stored.
TEST(PropertyStore, StreamSaveReportsWritesTheStreamRefuses) {
    ComPtr<CSettings> owner = MakeSettings();
    owner->save = [](CSettings& s) {
        s.WriteLong(ExtBSTR(u"Level"), 3);
        s.WriteString(ExtBSTR(u"Name"), ExtBSTR(u"x"));
    };
    // The exact length of the two records and the end mark. Just the size is used, and it has to
    // be right to the byte, as one byte less must fail and this many must succeed.
    const size_t whole =
        PropertyRecordWriter().Name(u"Detail.Level").Size(4).Int32(3).Bytes().size() +
        PropertyRecordWriter().Name(u"Detail.Name").Name(u"x").End().Bytes().size();
    for (const bool shortOnly : {false, true}) {
        // The budgets stop the save at the first write, early on, near the end and one byte short
        // of it. The last case shows that a loss in the closing bytes is noticed as well.
        for (const size_t budget : {size_t{0}, size_t{20}, whole - 10, whole - 1, whole}) {
            SCOPED_TRACE(::testing::Message() << "budget " << budget << " short " << shortOnly);
            // A new stream for each budget, because the one before has used its budget up.
            ComPtr<IStream> stream = MakeComObject<CFullStream>(budget, shortOnly);
            // The store answers with its own STG_E_WRITEFAULT for both kinds of refusal and does
            // not pass on the stream's STG_E_MEDIUMFULL.
            EXPECT_EQ(static_cast<IPersistStream&>(*owner).Save(stream.Get(), TRUE),
                      budget == whole ? S_OK : STG_E_WRITEFAULT);
            EXPECT_EQ(owner->Mode(), PropertyStore::modeNone);
        }
    }
}

TEST(PropertyStore, InterfacesShareOneObject) {
    ComPtr<CSettings> owner = MakeSettings();
    IUnknown* identity = nullptr;
    // COM requires that asking any interface of an object for IUnknown gives the same pointer, as
    // hosts compare these pointers to tell objects apart. CSettings inherits IUnknown along
    // several paths, and the one through IPersistStorage is the identity.
    ASSERT_EQ(static_cast<IPropertyBag*>(owner.Get())
                  ->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)),
              S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(static_cast<IPersistStorage*>(owner.Get())));
    // QueryInterface has added a reference to this raw pointer, so it is given back by hand.
    identity->Release();
    // Each of these interfaces derives from IPersist, so any of them can be held as IPersist and
    // asked for the class id.
    for (const IID* iid : {&IID_IPersist, &IID_IPersistFile, &IID_IPersistStream,
                           &IID_IPersistStreamInit, &IID_IPersistPropertyBag}) {
        ComPtr<IPersist> persist;
        ASSERT_EQ(owner->QueryInterface(*iid, persist.PutVoid()), S_OK);
        CLSID clsid{};
        EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
        EXPECT_EQ(clsid, kSettingsClsid);
    }
    ComPtr<IUnknown> none;
    // The store uses streams but is not one itself; an unknown interface must be refused with this
    // code.
    EXPECT_EQ(owner->QueryInterface(IID_IStream, none.PutVoid()), E_NOINTERFACE);
}

// --- ini routes ---------------------------------------------------------------------------

class PropertyStoreIni : public ::testing::Test {
protected:
    void SetUp() override { m_folder = m_scratch.Path(); }

    // Returns a string by value. Tests keep it in a variable when they pass c_str() on, so that
    // the characters outlive the call.
    std::u16string PathOf(const std::string& name) const {
        return platform::fs::Utf8ToUtf16((m_folder / name).string());
    }
    // Opened in binary mode so that the "\r\n" line ends reach the comparison as they lie in the
    // file.
    std::string Content(const std::string& name) const {
        std::ifstream file(m_folder / name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    void Write(const std::string& name, const std::string& text) const {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the owner reads it.
        std::ofstream(m_folder / name, std::ios::binary) << text;
    }

    ScratchFolder m_scratch{"property-store"};
    fs::path m_folder;
};

// Restores the process locale at the end of a test that changes it.
class ProcessLocale {
public:
    // The name setlocale returns may be overwritten by its next call. It is copied into m_saved in
    // the initialiser list, before the body changes the locale.
    explicit ProcessLocale(const char* name) : m_saved(std::setlocale(LC_ALL, nullptr)) {
        // setlocale returns null for a locale that is not installed and leaves the current one in
        // place; the test then skips itself.
        m_set = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, m_saved.c_str()); }
    bool Set() const { return m_set; }

private:
    std::string m_saved;
    bool m_set = false;
};

// In this locale the C library prints 1.5 as "1,5", which would make an ini file unreadable
// elsewhere and clash with the commas between the fields of a rectangle. The numbers must
// therefore be written and read without regard to the process locale.
TEST_F(PropertyStoreIni, WritesTextsWithPointUnderACommaLocale) {
    ProcessLocale german("de_DE.UTF-8");
    if (!german.Set()) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    ComPtr<CSettings> owner = MakeSettings();
    owner->save = [](CSettings& s) {
        s.WriteDouble(ExtBSTR(u"Scale"), 1.5);
        s.WriteLong(ExtBSTR(u"Level"), -3);
        s.WriteULong(ExtBSTR(u"Big"), 4000000000u);
        s.WriteByte(ExtBSTR(u"Byte"), 255);
        s.WriteBool(ExtBSTR(u"On"), true);
        s.WriteBool(ExtBSTR(u"Off"), false);
        s.WriteString(ExtBSTR(u"Name"), ExtBSTR(u"Karte"));
        s.WriteRect(ExtBSTR(u"Rect"), 10, 20, 30, 40);
    };
    const std::u16string file = PathOf("detail.ini");
    ASSERT_EQ(static_cast<IPersistFile&>(*owner).Save(file.c_str(), FALSE), S_OK);
    // The keys stand in the order of the Write calls, a bool is TRUE or FALSE, and a rectangle is
    // one line of left, top, right and bottom.
    EXPECT_EQ(Content("detail.ini"), "[Detail]\r\n"
                                     "Scale=1.5\r\n"
                                     "Level=-3\r\n"
                                     "Big=4000000000\r\n"
                                     "Byte=255\r\n"
                                     "On=TRUE\r\n"
                                     "Off=FALSE\r\n"
                                     "Name=Karte\r\n"
                                     "Rect=10,20,30,40\r\n");
    double scale = 0;
    int32_t big = 0;
    owner->load = [&](CSettings& s) {
        scale = s.ReadDouble(ExtBSTR(u"Scale"), 0);
        big = s.ReadLong(ExtBSTR(u"Big"), 0);
    };
    ASSERT_EQ(static_cast<IPersistFile&>(*owner).Load(file.c_str(), 0), S_OK);
    // Read while the comma locale is still set: a conversion that followed it would stop at the
    // point and give 1.
    EXPECT_EQ(scale, 1.5);
    // The unsigned text reads back as the same 32 bits the stream and bag routes keep.
    EXPECT_EQ(static_cast<uint32_t>(big), 4000000000u);
}

TEST_F(PropertyStoreIni, ReadRulesOfTheTexts) {
    // Covers how loose texts are understood. "true" in any case shown and "1" are true, while
    // "yes" is false. NoFace has the 13 numbers of a font but no face name, and Blank holds
    // nothing but spaces.
    Write("read.ini", "[Detail]\n"
                      "t1=true\nt2=1\nt3=TRUE\nf1=yes\nf2=0\n"
                      "Rect=10,20,x\n"
                      "NoFace=-12,0,0,0,700,1,0,0,0,0,0,0,0\n"
                      "Face=-12,0,0,0,700,1,0,0,300,0,0,0,0,A face name longer than thirty-one\n"
                      "Blank=   \n"
                      "Negative=-5\n");
    std::vector<bool> flags;
    // "10,20,x" replaces the first two fields; the other two keep the 3 and 4 they had before the
    // call.
    RECT rect{1, 2, 3, 4};
    // Has values unlike those in the file, so it can be seen which results come from the text and
    // which from the default.
    const FontDescription fallback{-8, 1, 2, 3, 400, 0, 1, 1, 0, 0, 0, 0, 0, u"Courier"};
    FontDescription noFace{};
    FontDescription face{};
    FontDescription blank{};
    ExtBSTR blankText(u"x");
    int32_t absent = 0;
    int32_t negative = 0;
    ComPtr<CSettings> owner = MakeSettings();
    owner->load = [&](CSettings& s) {
        for (const char16_t* key : {u"t1", u"t2", u"t3", u"f1", u"f2"}) {
            flags.push_back(s.ReadBool(ExtBSTR(key), false));
        }
        flags.push_back(s.ReadBool(ExtBSTR(u"missing"), true));
        s.ReadRect(ExtBSTR(u"Rect"), rect);
        s.ReadFont(ExtBSTR(u"NoFace"), noFace, fallback);
        s.ReadFont(ExtBSTR(u"Face"), face, fallback);
        s.ReadFont(ExtBSTR(u"Blank"), blank, fallback);
        s.ReadString(ExtBSTR(u"Blank"), blankText);
        absent = s.ReadLong(ExtBSTR(u"Absent"), -1);
        negative = s.ReadLong(ExtBSTR(u"Negative"), 0);
    };
    const std::u16string file = PathOf("read.ini");
    ASSERT_EQ(static_cast<IPersistFile&>(*owner).Load(file.c_str(), 0), S_OK);
    EXPECT_EQ(flags, (std::vector<bool>{true, true, true, false, false, true}));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 3);
    EXPECT_EQ(rect.bottom, 4);
    EXPECT_EQ(noFace.lfHeight, -12);
    EXPECT_EQ(noFace.lfWeight, 700);
    EXPECT_EQ(noFace.lfItalic, 1);
    // A text without a face name gets "Arial", not the fallback's "Courier": the fallback counts
    // only when the whole text is empty.
    EXPECT_EQ(std::u16string(noFace.lfFaceName), u"Arial");
    // The character set is one byte, so 300 is cut to its low eight bits, 44.
    EXPECT_EQ(face.lfCharSet, 300 & 0xFF);
    // The face name has room for 32 units including the closing zero, so a longer name is cut to
    // 31 and stays terminated.
    EXPECT_EQ(std::u16string(face.lfFaceName), u"A face name longer than thirty-"); // 31 units
    EXPECT_EQ(std::u16string(blank.lfFaceName), u"Courier"); // empty text: the default
    EXPECT_EQ(blank.lfHeight, -8);
    // The key is there and its text is empty after trimming, so "x" is replaced. A font treats the
    // same text as not given and takes its default.
    EXPECT_EQ(Show(blankText), "");
    EXPECT_EQ(absent, -1); // not the saturated unsigned text of the default
    EXPECT_EQ(negative, -5);
}

TEST_F(PropertyStoreIni, FontTextHasFourteenFields) {
    // Each field has a value that survives as plain text, with the numbers in the order of the
    // structure and the face name last.
    const FontDescription font{-12, 0, 900, 900, 700, 1, 0, 1, 238, 3, 2, 5, 34, u"Arial Black"};
    FontDescription back{};
    ComPtr<CSettings> owner = MakeSettings();
    owner->save = [&](CSettings& s) { s.WriteFont(ExtBSTR(u"Font"), font); };
    owner->load = [&](CSettings& s) { s.ReadFont(ExtBSTR(u"Font"), back, FontDescription{}); };
    const std::u16string file = PathOf("font.ini");
    ASSERT_EQ(static_cast<IPersistFile&>(*owner).Save(file.c_str(), FALSE), S_OK);
    EXPECT_EQ(Content("font.ini"),
              "[Detail]\r\nFont=-12,0,900,900,700,1,0,1,238,3,2,5,34,Arial Black\r\n");
    ASSERT_EQ(static_cast<IPersistFile&>(*owner).Load(file.c_str(), 0), S_OK);
    // Compares the whole structure, the unused end of the face name included. ReadFont must
    // therefore leave zeros behind the name and not remains of a buffer.
    EXPECT_EQ(std::memcmp(&back, &font, sizeof(font)), 0);
}

// A new object takes its starting values from the default file: all three InitNew calls run the
// load function on it, even with a null storage.
TEST_F(PropertyStoreIni, InitNewReadsTheDefaultFileAndWritesNothing) {
    Write("map.ini", "[Detail]\nLevel=4\n");
    const std::string before = Content("map.ini");
    ComPtr<CSettings> owner = MakeSettings();
    owner->defaultFile = ExtBSTR(PathOf("map.ini").c_str());
    int32_t level = 0;
    owner->load = [&](CSettings& s) {
        level = s.ReadLong(ExtBSTR(u"Level"), 0);
        // Write calls made while loading must have no effect; the comparison with before at the
        // end shows that the file was not touched.
        s.WriteLong(ExtBSTR(u"Level"), 9);
        s.WriteString(ExtBSTR(u"Name"), ExtBSTR(u"x"));
        // The path can be asked for while the run lasts and is null again afterwards, as the last
        // line checks.
        EXPECT_EQ(Show(s.FilePath()), (m_folder / "map.ini").string());
    };
    EXPECT_EQ(static_cast<IPersistStorage&>(*owner).InitNew(nullptr), S_OK);
    EXPECT_EQ(level, 4);
    // Reset before each route, or the 4 from the call before would hide one that loads nothing.
    level = 0;
    EXPECT_EQ(static_cast<IPersistStreamInit&>(*owner).InitNew(), S_OK);
    EXPECT_EQ(level, 4);
    level = 0;
    EXPECT_EQ(static_cast<IPersistPropertyBag&>(*owner).InitNew(), S_OK);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(Content("map.ini"), before);
    EXPECT_EQ(owner->FilePath().Get(), nullptr);
}

TEST_F(PropertyStoreIni, SaveNeedsAnExistingFolder) {
    ComPtr<CSettings> owner = MakeSettings();
    owner->save = [](CSettings& s) { s.WriteLong(ExtBSTR(u"Level"), 1); };
    const std::u16string missing = PathOf("missing/detail.ini");
    // The folder is not created for the file; S_FALSE tells the caller that nothing was saved.
    EXPECT_EQ(static_cast<IPersistFile&>(*owner).Save(missing.c_str(), FALSE), S_FALSE);
    EXPECT_FALSE(fs::exists(m_folder / "missing"));
    // A bare file name has no folder to look for and is refused as well, not written into the
    // current folder.
    EXPECT_EQ(static_cast<IPersistFile&>(*owner).Save(u"detail.ini", FALSE), S_FALSE);

    // A file named like the folder does not count as the folder.
    Write("plain", "");
    const std::u16string underFile = PathOf("plain/detail.ini");
    EXPECT_EQ(static_cast<IPersistFile&>(*owner).Save(underFile.c_str(), FALSE), S_FALSE);
}

TEST_F(PropertyStoreIni, SaveReportsAFileThatCannotBeWritten) {
    ComPtr<CSettings> owner = MakeSettings();
    owner->save = [](CSettings& s) { s.WriteLong(ExtBSTR(u"Level"), 1); };
    // The folder is there, but a folder stands where the file should be.
    fs::create_directory(m_folder / "taken.ini");
    const std::u16string taken = PathOf("taken.ini");
    // Here the store did try to write, so the answer is an error code, unlike the S_FALSE for a
    // folder that is not there.
    EXPECT_EQ(static_cast<IPersistFile&>(*owner).Save(taken.c_str(), FALSE), STG_E_WRITEFAULT);
    EXPECT_EQ(owner->Mode(), PropertyStore::modeNone);
    const std::u16string fine = PathOf("fine.ini");
    // The same owner saves again at once, which shows that the failed run left no state behind.
    EXPECT_EQ(static_cast<IPersistFile&>(*owner).Save(fine.c_str(), FALSE), S_OK);
}

// Load, save and load of one file by one owner. If the store kept the text of the first load, the
// last one would still give 1 after 2 was written.
TEST_F(PropertyStoreIni, SaveMakesLaterReadsSeeTheNewFile) {
    const std::u16string file = PathOf("detail.ini");
    Write("detail.ini", "[Detail]\nLevel=1\n");
    int32_t level = 0;
    // The save function holds this by reference and reads it at the moment of saving.
    int32_t written = 2;
    ComPtr<CSettings> owner = MakeSettings();
    owner->load = [&](CSettings& s) { level = s.ReadLong(ExtBSTR(u"Level"), 0); };
    owner->save = [&](CSettings& s) { s.WriteLong(ExtBSTR(u"Level"), written); };
    ASSERT_EQ(static_cast<IPersistFile&>(*owner).Load(file.c_str(), 0), S_OK);
    EXPECT_EQ(level, 1);
    ASSERT_EQ(static_cast<IPersistFile&>(*owner).Save(file.c_str(), FALSE), S_OK);
    ASSERT_EQ(static_cast<IPersistFile&>(*owner).Load(file.c_str(), 0), S_OK);
    EXPECT_EQ(level, 2);
}

TEST_F(PropertyStoreIni, NestedObjectValuesAreKeysOfTheOwnerSection) {
    ComPtr<CSettings> inner = MakeSettings();
    inner->section = ExtBSTR(u"Inner");
    inner->save = [](CSettings& s) {
        s.WriteLong(ExtBSTR(u"Width"), 5);
        s.WriteString(ExtBSTR(u"Colour"), ExtBSTR(u"red"));
    };
    ComPtr<CSettings> outer = MakeSettings();
    outer->save = [&](CSettings& s) {
        s.SaveObject(ExtBSTR(u"Pen"), static_cast<IPersistStorage*>(inner.Get()));
    };
    const std::u16string file = PathOf("nested.ini");
    ASSERT_EQ(static_cast<IPersistFile&>(*outer).Save(file.c_str(), FALSE), S_OK);
    // An ini file has no nested sections, so the object's name becomes a prefix of its keys,
    // "Pen.Width", in the owner's section. The inner section name is not used here either.
    EXPECT_EQ(Content("nested.ini"), "[Detail]\r\nPen.Width=5\r\nPen.Colour=red\r\n");
}

} // namespace

// A host may save several objects one after the other into one stream. Each load leaves the
// stream after its object's end mark, whichever records the owner read, so the next object
// reads its own records and not the rest of the one before.
TEST(PropertyStore, ObjectsSavedOneAfterTheOtherLoadFromOneStream) {
    // The function returned holds copies of a and b, so it can be used after this call has ended.
    const auto saving = [](int32_t a, int32_t b) {
        return [a, b](CSettings& s) {
            s.WriteLong(ExtBSTR(u"A"), a);
            s.WriteLong(ExtBSTR(u"B"), b);
        };
    };
    ComPtr<CSettings> first = MakeSettings();
    first->save = saving(1, 2);
    ComPtr<CSettings> second = MakeSettings();
    second->save = saving(10, 20);
    ComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(nullptr, 0));
    ASSERT_EQ(static_cast<IPersistStream&>(*first).Save(stream.Get(), TRUE), S_OK);
    ASSERT_EQ(static_cast<IPersistStream&>(*second).Save(stream.Get(), TRUE), S_OK);
    // A third object, the second owner's values once more, so that there is still one left to load
    // with a function that reads nothing.
    ASSERT_EQ(static_cast<IPersistStream&>(*second).Save(stream.Get(), TRUE), S_OK);
    stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);

    std::vector<int32_t> read;
    // Leaves the record B of the first object unread on purpose. Both objects use the section
    // "Detail", so if the stream stayed there the second would find that B and give 2 instead of
    // 20.
    first->load = [&](CSettings& s) { read.push_back(s.ReadLong(ExtBSTR(u"A"), -1)); };
    second->load = [&](CSettings& s) { read.push_back(s.ReadLong(ExtBSTR(u"B"), -1)); };
    ASSERT_EQ(static_cast<IPersistStream&>(*first).Load(stream.Get()), S_OK);
    ASSERT_EQ(static_cast<IPersistStream&>(*second).Load(stream.Get()), S_OK);
    second->load = [](CSettings&) {}; // reads nothing: the stream still moves past its object
    ASSERT_EQ(static_cast<IPersistStream&>(*second).Load(stream.Get()), S_OK);
    EXPECT_EQ(read, (std::vector<int32_t>{1, 20}));
    ULARGE_INTEGER at{};
    // Moving by 0 from the current position changes nothing and hands the position back. It must
    // equal the stream's size once the third object has been passed.
    stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &at);
    STATSTG status{};
    ASSERT_EQ(stream->Stat(&status, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(at.QuadPart, status.cbSize.QuadPart);
}
