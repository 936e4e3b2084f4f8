// Loads arbitrary bytes as a handle set record. The first byte chooses the loading set's
// IgnoreLow; the rest is the stream. A record that loads must save and load back to an equal
// set; one that does not must leave the set empty.

#include "fuzz/FuzzSeeds.h"
#include "platform/com/Persist.h"
#include "selection/HandleSet.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Snapshot {
    std::vector<selection::Handle> handles;
    LONG sorted = 0;
    LONG duplicates = 0;
    LONG ignoreLow = 0;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(IHandleSet2* set) {
    Snapshot s;
    LONG count = 0;
    set->get_Count(&count);
    for (LONG pos = 1; pos <= count; ++pos) {
        selection::Handle h;
        set->GetHandleEx(pos, &h.high, &h.low);
        s.handles.push_back(h);
    }
    set->get_Sorted(&s.sorted);
    set->get_AllowDuplicates(&s.duplicates);
    set->get_IgnoreLow(&s.ignoreLow);
    return s;
}

HRESULT Load(IHandleSet2* set, IStream* stream) {
    ComPtr<IPersistStream> persist;
    set->QueryInterface(IID_IPersistStream, persist.PutVoid());
    return persist->Load(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) {
        return 0;
    }
    const LONG ignoreLow = data[0] & 1;
    ComPtr<IHandleSet2> set = MakeComObject<selection::CHandleSet>();
    set->put_SetIgnoreLow(ignoreLow);
    ComPtr<IStream> input;
    input.Attach(SHCreateMemStream(data + 1, static_cast<UINT>(size - 1)));
    if (FAILED(Load(set.Get(), input.Get()))) {
        LONG count = -1;
        set->get_Count(&count);
        if (count != 0) {
            std::abort();
        }
        return 0;
    }
    const Snapshot loaded = Take(set.Get());
    ComPtr<IPersistStream> persist;
    set->QueryInterface(IID_IPersistStream, persist.PutVoid());
    ComPtr<IStream> saved;
    saved.Attach(SHCreateMemStream(nullptr, 0));
    if (persist->Save(saved.Get(), TRUE) != S_OK) {
        std::abort();
    }
    LARGE_INTEGER start{};
    saved->Seek(start, STREAM_SEEK_SET, nullptr);
    ComPtr<IHandleSet2> again = MakeComObject<selection::CHandleSet>();
    again->put_SetIgnoreLow(ignoreLow);
    if (Load(again.Get(), saved.Get()) != S_OK || !(Take(again.Get()) == loaded)) {
        std::abort();
    }
    return 0;
}

// Records as handle sets save themselves: a sorted set of handles with low parts, and an
// unsorted one that allows duplicates (behind the byte of IgnoreLow).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzzseeds::Folder().empty()) {
        return 0;
    }
    std::vector<fuzzseeds::Seed> seeds;
    for (const LONG sorted : {1, 0}) {
        ComPtr<IHandleSet2> set = MakeComObject<selection::CHandleSet>();
        set->put_Sorted(sorted);
        set->put_AllowDuplicates(1 - sorted);
        for (const LONG handle : {42, 7, 7, -3, 100000}) {
            set->AddHandleEx(handle, static_cast<ULONG>(handle) * 3U);
        }
        ComPtr<IPersistStream> persist;
        set->QueryInterface(IID_IPersistStream, persist.PutVoid());
        ComPtr<IStream> saved;
        saved.Attach(SHCreateMemStream(nullptr, 0));
        persist->Save(saved.Get(), TRUE);
        std::string bytes(4096, '\0');
        ULONG got = 0;
        saved->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
        saved->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
        bytes.resize(got);
        seeds.emplace_back(std::string(1, static_cast<char>(sorted)) + bytes);
    }
    fuzzseeds::Write({seeds[0], seeds[1]});
    return 0;
}
