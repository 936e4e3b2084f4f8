// The "LSET" record: exact bytes, loading every flag combination, and streams that fail.

#include "selection/HandleSetStream.h"
#include "selection/tests/SelectionTestSupport.h"

#include "platform/com/Persist.h"

#include <cstring>

namespace {

using namespace seltest;
using Bytes = std::vector<uint8_t>;

// The lowest byte goes out first whatever the host's byte order: 0x80000001 becomes 01 00 00 80.
void PutLe(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// A record typed field by field from its layout, so a misreading shared by the server's writer
// and reader still shows.
Bytes Record(const Handles& handles, uint8_t sorted, uint8_t duplicates, int32_t version = 1,
             const char* tag = "LSET", int32_t count = -1) {
    // Takes the four characters of the tag without their terminating null, so a tag must have at
    // least four.
    Bytes out(tag, tag + 4);
    PutLe(out, static_cast<uint32_t>(version));
    // The default count of -1 stands for the real number of handles. A count from 0 up is written
    // as given, which lets a record claim more handles than follow it.
    PutLe(out, static_cast<uint32_t>(count >= 0 ? count : static_cast<int32_t>(handles.size())));
    out.push_back(sorted);
    out.push_back(duplicates);
    for (const Handle& h : handles) {
        // The high half comes before the low half, the reverse of the order in which a Handle is
        // written in braces: {7, 0} has low 7 and high 0.
        PutLe(out, static_cast<uint32_t>(h.high));
        PutLe(out, h.low);
    }
    return out;
}

ComPtr<IStream> StreamOver(const Bytes& bytes) {
    ComPtr<IStream> stream;
    // SHCreateMemStream copies the bytes, so the stream does not depend on the vector afterwards.
    // It returns a reference the caller owns, hence Attach, which adds none.
    stream.Attach(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
    return stream;
}

// Saving leaves the position behind the record, so the size comes from Stat and the stream is
// rewound before it is read whole.
Bytes StreamBytes(IStream* stream) {
    STATSTG stat{};
    // STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed here.
    EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    Bytes out(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(out.data(), static_cast<ULONG>(out.size()), &read);
    return out;
}

Bytes Saved(IHandleSet2* set) {
    ComPtr<IPersistStream> persist;
    EXPECT_EQ(set->QueryInterface(IID_IPersistStream, persist.PutVoid()), S_OK);
    ComPtr<IStream> stream = StreamOver({});
    EXPECT_EQ(persist->Save(stream.Get(), TRUE), S_OK);
    return StreamBytes(stream.Get());
}

// The stream is not rewound, so loading begins at its current position. The result is returned
// unchecked because several tests expect a failure.
HRESULT LoadInto(IHandleSet2* set, IStream* stream) {
    ComPtr<IPersistStream> persist;
    EXPECT_EQ(set->QueryInterface(IID_IPersistStream, persist.PutVoid()), S_OK);
    return persist->Load(stream);
}

// A stream that takes or gives `budget` bytes and then fails, either with an error or by
// moving fewer bytes than asked.
class CFailingStream final : public ComObject<CFailingStream, IStream> {
public:
    CFailingStream(Bytes content, size_t budget, bool shortOnly)
        : m_content(std::move(content)), m_budget(budget), m_shortOnly(shortOnly) {}

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        // The smallest of three limits decides: the bytes asked for, the budget left and the
        // content left. With a budget of 10, a request for 14 moves 10 and leaves a budget of 0.
        const size_t n = std::min<size_t>({cb, m_budget, m_content.size() - m_pos});
        std::memcpy(pv, m_content.data() + m_pos, n);
        m_pos += n;
        m_budget -= n;
        *pcbRead = static_cast<ULONG>(n);
        // In short mode the result is S_OK even when bytes are missing, so only a caller that
        // compares the count with its request notices.
        return n == cb || m_shortOnly ? S_OK : STG_E_READFAULT;
    }
    // The data is dropped. Only its length matters, counted against the budget over all calls
    // together.
    HRESULT Write(const void*, ULONG cb, ULONG* pcbWritten) override {
        const size_t n = std::min<size_t>(cb, m_budget);
        m_budget -= n;
        *pcbWritten = static_cast<ULONG>(n);
        return n == cb || m_shortOnly ? S_OK : STG_E_MEDIUMFULL;
    }
    // Seeking, sizes and the rest are not available, so a load or save that relied on them would
    // fail on this stream.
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
    Bytes m_content;
    // Never passes the end of m_content, since a read is limited to what remains. The subtraction
    // in Read therefore cannot wrap.
    size_t m_pos = 0;
    // Shrinks with each call and is not refilled, so a failure can fall in the middle of a record
    // written or read in several pieces.
    size_t m_budget;
    bool m_shortOnly;
};

TEST(HandleSetStream, WritesTheRecordByteForByte) {
    // An empty set gives just the 14-byte header: tag, version 1, count 0, then one byte for
    // Sorted (1) and one for AllowDuplicates (0).
    EXPECT_EQ(Saved(MakeSet({}).Get()), (Bytes{'L', 'S', 'E', 'T', 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    const Bytes one = Saved(MakeSet({{7, 0}}).Get());
    // 14 bytes of header and 8 for one handle. This must hold before the next line steps 14 bytes
    // into the vector.
    ASSERT_EQ(one.size(), 22u);
    EXPECT_EQ(Bytes(one.begin() + 14, one.end()), (Bytes{0, 0, 0, 0, 7, 0, 0, 0}));
    // High half first, both little-endian; list order and the flags of an unsorted set.
    const Bytes two = Saved(MakeSet({{5, 0}, {0x80000001, -2}}, {0, 1, 0}).Get());
    // The second handle has high -2, written FE FF FF FF, and low 0x80000001, written 01 00 00 80.
    EXPECT_EQ(two, (Bytes{'L', 'S', 'E', 'T', 1, 0, 0, 0,    2,    0,    0,    0, 0, 1, 0,
                          0,   0,   0,   5,   0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0x80}));
}

TEST(HandleSetStream, LoadsRecordsThroughTheSetsOwnRules) {
    struct Case {
        const char* name;
        Bytes record;
        Flags before; // the loading set's flags
        Handles expected;
        Flags after;
    };
    // The record carries Sorted and AllowDuplicates, and these replace the set's own. IgnoreLow is
    // not in it, so the last case goes from {1, 0, 1} to {0, 0, 1}: handles {1, 1} and {2, 1}
    // share high half 1 and only the first stays.
    const Case cases[] = {
        {"unsorted without duplicates comes back ascending",
         Record(Ids({5, 3}), 0, 0),
         {},
         Ids({3, 5}),
         {0, 0, 0}},
        {"unsorted with duplicates keeps its order",
         Record(Ids({5, 3, 5}), 0, 1),
         {},
         Ids({5, 3, 5}),
         {0, 1, 0}},
        {"a repeated handle without duplicates loads once",
         Record(Ids({4, 4}), 1, 0),
         {},
         Ids({4}),
         {1, 0, 0}},
        {"any nonzero flag byte is on", Record(Ids({2, 1}), 7, 9), {}, Ids({1, 2}), {1, 1, 0}},
        {"negative count adds nothing", Record({}, 1, 0, 1, "LSET", -5), {}, {}, {1, 0, 0}},
        {"IgnoreLow stays and drops repeated highs",
         Record({{1, 1}, {2, 1}, {3, 2}}, 0, 0),
         {1, 0, 1},
         {{1, 1}, {3, 2}},
         {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The set starts with other handles, so a load that added to the list instead of replacing
        // it would show.
        ComPtr<IHandleSet2> set = MakeSet(Ids({99, 98}), c.before);
        ASSERT_EQ(LoadInto(set.Get(), StreamOver(c.record).Get()), S_OK);
        EXPECT_EQ(Contents(set.Get()), c.expected);
        EXPECT_EQ(FlagsOf(set.Get()), c.after);
        // Preset to 1 so that the 0 must come from HandleIn. It shows that membership of the old
        // handles went along with the list.
        LONG in = 1;
        set->HandleIn(99, &in);
        EXPECT_EQ(in, 0);
    }
}

TEST(HandleSetStream, SavedSetsLoadBackEqualFromTheCurrentPosition) {
    // A negative high half and a low half with all bits set must both survive the trip. With
    // duplicates allowed the list comes back in its saved order.
    ComPtr<IHandleSet2> set = MakeSet({{1, -7}, {0xFFFFFFFF, 3}, {2, 3}}, {0, 1, 0});
    ComPtr<IStream> stream = StreamOver({});
    const uint8_t prefix[3] = {9, 9, 9};
    // Three foreign bytes ahead of the record: a save or load that went to the start of the stream
    // would overwrite them or take them for the tag.
    stream->Write(prefix, 3, nullptr);
    ComPtr<IPersistStream> persist;
    ASSERT_EQ(set.As(&persist), S_OK);
    ASSERT_EQ(persist->Save(stream.Get(), FALSE), S_OK);
    LARGE_INTEGER at{};
    at.QuadPart = 3;
    // Back to the first byte of the record, since the save left the position behind its end.
    stream->Seek(at, STREAM_SEEK_SET, nullptr);
    ComPtr<IHandleSet2> loaded = MakeSet({});
    ASSERT_EQ(LoadInto(loaded.Get(), stream.Get()), S_OK);
    EXPECT_EQ(Contents(loaded.Get()), Contents(set.Get()));
    EXPECT_EQ(FlagsOf(loaded.Get()), FlagsOf(set.Get()));
}

TEST(HandleSetStream, RejectsWrongTagsAndVersionsWithoutChangingTheSet) {
    // Each record has one wrong field, in turn version 2, a tag that differs in case only, and
    // version 0, so the refusal can come from nothing else.
    const Bytes records[] = {
        Record(Ids({1}), 1, 0, 2),
        Record(Ids({1}), 1, 0, 1, "LSEt"),
        Record(Ids({1}), 1, 0, 0),
    };
    for (const Bytes& record : records) {
        // The handles are out of order and the flags differ from the record's, so clearing,
        // sorting or taking over the flags too early would be seen.
        ComPtr<IHandleSet2> set = MakeSet(Ids({8, 6}), {0, 1, 0});
        EXPECT_EQ(LoadInto(set.Get(), StreamOver(record).Get()), E_FAIL);
        EXPECT_EQ(Contents(set.Get()), Ids({8, 6}));
        EXPECT_EQ(FlagsOf(set.Get()), (Flags{0, 1, 0}));
    }
}

// A record cut short or a read that fails: the load fails; a failure inside the handles leaves
// the set empty with its flags, one inside the header leaves it as it was.
TEST(HandleSetStream, ReportsLoadsThatCannotReadTheWholeRecord) {
    // 14 bytes of header and three handles of 8 make 38 bytes.
    const Bytes record = Record(Ids({1, 2, 3}), 0, 1);
    struct Case {
        size_t budget;
        bool shortOnly;
        Handles expected;
    };
    // Budgets 0 and 10 end inside the header, and 14 ends just behind it. 26 reaches the middle of
    // the second handle and 37 lacks the last byte; even the handles read in full by then are not
    // kept.
    const Case cases[] = {
        {0, true, Ids({8, 6})},  {10, false, Ids({8, 6})},      {14, true, {}},
        {14 + 8 + 4, false, {}}, {record.size() - 1, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "budget " << c.budget << " short " << c.shortOnly);
        ComPtr<IHandleSet2> set = MakeSet(Ids({8, 6}), {0, 1, 0});
        ComPtr<IStream> stream = MakeComObject<CFailingStream>(record, c.budget, c.shortOnly);
        EXPECT_TRUE(FAILED(LoadInto(set.Get(), stream.Get())));
        EXPECT_EQ(Contents(set.Get()), c.expected);
        // The record carries the same two flags as the set, so this holds whether or not the load
        // got as far as taking them over.
        EXPECT_EQ(FlagsOf(set.Get()), (Flags{0, 1, 0}));
    }
    // A count far beyond the bytes present fails without taking memory for it.
    Bytes huge = Record(Ids({1}), 1, 0, 1, "LSET", 0x7FFFFFFF);
    ComPtr<IHandleSet2> set = MakeSet({});
    // The count claims 2147483647 handles, about 16 GB, but one follows. A memory stream gives
    // fewer bytes at its end instead of an error, so the set has to turn the short read into
    // STG_E_READFAULT.
    EXPECT_EQ(LoadInto(set.Get(), StreamOver(huge).Get()), STG_E_READFAULT);
    EXPECT_EQ(Contents(set.Get()), Handles{});
}

TEST(HandleSetStream, ReportsSavesThatCannotWriteTheWholeRecord) {
    ComPtr<IHandleSet2> set = MakeSet(Ids({1, 2}));
    ComPtr<IPersistStream> persist;
    ASSERT_EQ(set.As(&persist), S_OK);
    // The record takes 14 + 2 * 8 = 30 bytes: these budgets stop the save at its start, right
    // after the header and one byte before the end.
    for (size_t budget : {size_t{0}, size_t{14}, size_t{29}}) {
        for (bool shortOnly : {false, true}) {
            ComPtr<IStream> stream = MakeComObject<CFailingStream>(Bytes{}, budget, shortOnly);
            const HRESULT hr = persist->Save(stream.Get(), TRUE);
            // The stream's own error is passed on as it is. A short write that claims success is
            // found by its count and answered with STG_E_WRITEFAULT.
            EXPECT_EQ(hr, shortOnly ? STG_E_WRITEFAULT : STG_E_MEDIUMFULL) << budget;
        }
    }
    // Exactly the size of the record, so a save that wrote even one byte more would fail.
    ComPtr<IStream> enough = MakeComObject<CFailingStream>(Bytes{}, 30, false);
    EXPECT_EQ(persist->Save(enough.Get(), TRUE), S_OK);
}

TEST(HandleSetStream, AnswersThePersistenceQueries) {
    ComPtr<IHandleSet2> set = MakeSet({});
    ComPtr<IPersistStream> persist;
    ASSERT_EQ(set.As(&persist), S_OK);
    CLSID clsid{};
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_HandleSet);
    EXPECT_EQ(persist->GetClassID(nullptr), E_INVALIDARG);
    // S_OK means dirty here, and a set that was just made and never changed already answers it.
    EXPECT_EQ(persist->IsDirty(), S_OK);
    ULARGE_INTEGER size{};
    // Preset so that the 0 below must have been written. S_FALSE goes with it, so callers get no
    // size to reserve from this method.
    size.QuadPart = 5;
    EXPECT_EQ(persist->GetSizeMax(&size), S_FALSE);
    EXPECT_EQ(size.QuadPart, 0u);
    // A null stream is answered with E_INVALIDARG, unlike null out pointers of the handle set's
    // own methods, which get E_POINTER.
    EXPECT_EQ(persist->Load(nullptr), E_INVALIDARG);
    EXPECT_EQ(persist->Save(nullptr, TRUE), E_INVALIDARG);
}

} // namespace
