// Index database files with valid headers and records taken from the input (connector, list,
// index or word records and postings, and the keys and words they point to), searched with queries
// taken from the input in every mode: no read outside a file, no endless walk.
//
// Index files of a folder with a name are first looked for in that folder's block container.
// That lookup finds no container here, whatever the input, and costs more than the searches,
// so it runs for the first input only; the inputs' databases are written to a folder whose name
// is only an extension, which names no container, and open straight from their files.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "fuzz/FuzzSeeds.h"
#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/IndexDatabase.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/MultiWordIndex.h"
#include "testing/IndexTestSupport.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/AddressIndexWriter.h"

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t Small(uint32_t limit) { return Byte() % limit; }
    std::string Text(uint32_t maxLength) {
        std::string text;
        const uint32_t length = Small(maxLength + 1);
        for (uint32_t i = 0; i < length; ++i) {
            const uint8_t c = Byte();
            text.push_back(static_cast<char>(c == 0 ? 'A' : c));
        }
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

const ScratchMapFolder& Folder() {
    static const ScratchMapFolder folder("index-search-fuzz", ScratchFolder::kInMemory);
    return folder;
}

// "<map folder>/.index": a folder whose name is no container name.
const std::string& PlainFolder() {
    static const std::string folder = [] {
        std::string path = Folder().File(".index");
        std::filesystem::create_directory(path);
        return path;
    }();
    return folder;
}

void SearchAll(const std::string& folder, const uint8_t* data, size_t size) {
    Input in(data, size);
    addressindex::IndexDatabaseLayout layout;
    layout.wide = (in.Byte() & 1) != 0;
    const uint32_t entries = in.Small(24);
    for (uint32_t i = 0; i < 4; ++i) {
        layout.connectors.push_back({in.Small(8), static_cast<uint8_t>(in.Small(4))});
    }
    for (uint32_t i = 0; i < 6; ++i) {
        layout.lists.push_back(
            {static_cast<uint16_t>(in.Small(3)), in.Small(entries + 4), in.Small(entries + 4)});
    }
    auto connection = std::make_unique<FakeConnection>();
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t handle = in.Small(entries + 2);
        layout.entries.push_back({handle, 0});
        connection->keys[handle] = {in.Text(6), static_cast<uint16_t>(in.Small(3))};
    }
    const uint32_t kind = in.Small(3);
    addressindex::WriteIndexDatabase(folder, "Town.Street.SN", layout);
    if (kind == 2) {
        // A multi-word index over the same connector: word records with postings anywhere.
        addressindex::MultiWordLayout words;
        for (uint32_t i = 0; i < entries; ++i) {
            const uint32_t offset = i + 1;
            connection->words[offset] = in.Text(6);
            words.words.push_back(
                {0, offset, in.Small(40), (in.Byte() & 0x80) != 0 ? 0xFFFFFFu : in.Small(40)});
        }
        for (uint32_t i = in.Small(32); i > 0; --i) {
            words.postings.push_back(static_cast<int32_t>(in.Small(entries + 2)));
        }
        addressindex::WriteMultiWordIndex(folder, "Town.Street.SN", words);
    }

    std::unique_ptr<IndexDatabase> database;
    if (kind == 1) {
        database = std::make_unique<PostcodeIndexDatabase>(
            std::make_unique<EntryIndex>(aftPOSTCODE, false));
    } else if (kind == 2) {
        database = std::make_unique<IndexDatabase>(std::make_unique<MultiWordIndex>(32, false));
    } else {
        database = std::make_unique<IndexDatabase>(std::make_unique<EntryIndex>(aftSTREET, false));
    }
    database->SetLocation(folder + "/", "Town.Street.SN");
    database->Attach(0, std::move(connection), "Town.Street.SN");
    if (database->Open() != 0) {
        return;
    }
    static constexpr int32_t kModes[] = {1, 2, 4, 64, 8};
    for (int query = 0; query < 4; ++query) {
        IndexSearchQuery q(Utf8String::FromUtf8(in.Text(5).c_str()),
                           static_cast<int32_t>(in.Small(6)), kModes[in.Small(5)], in.Small(101),
                           in.Small(2));
        if ((in.Byte() & 1) != 0) {
            q.SetLanguageFilter(1);
            q.AddLanguage(static_cast<uint16_t>(in.Small(3)));
        }
        try {
            IndexHitSet hits;
            database->SearchChildren(q, hits);
            int32_t exact = 0;
            int32_t prefix = 0;
            database->CountChildren(q, exact, prefix);
            std::vector<IndexEntry> listed;
            database->ListChildren(q.GetSelector(), listed);
        } catch (const kx::ErrorCodeException&) {
            // A key the connection cannot read ends that search.
        }
    }
    database->Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input reads as zero bytes, as "\0" does. libFuzzer's first call, with no bytes,
    // only tries the target and keeps nothing of what it reached: the lookup runs at the
    // first input with bytes, so that its code counts as covered.
    if (size == 0) {
        return 0;
    }
    static const bool lookedUp = [&] {
        SearchAll(Folder().Path(), data, size);
        return true;
    }();
    (void)lookedUp;
    SearchAll(PlainFolder(), data, size);
    return 0;
}

// Layouts and queries in the order SearchAll reads them: an entry index of three towns, and a
// multi-word index (kind 2) with postings, each searched four times.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string bytes;
    auto put = [&](std::initializer_list<uint8_t> values) {
        for (const uint8_t value : values) {
            bytes += static_cast<char>(value);
        }
    };
    auto text = [&](const char* value) {
        bytes += static_cast<char>(std::strlen(value));
        bytes += value;
    };
    auto layout = [&](uint8_t kind) {
        put({0, 3});                                                 // narrow, three entries
        put({0, 0, 1, 1, 2, 2, 3, 3});                               // connectors
        put({0, 0, 3, 1, 0, 2, 2, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}); // lists
        put({1});
        text("BONN");
        put({0, 2});
        text("BERLIN");
        put({1, 3});
        text("ULM");
        put({0, kind});
    };
    auto queries = [&] {
        text("BE");
        put({1, 0, 50, 0, 0});
        text("U");
        put({0, 1, 100, 1, 1, 0});
        text("");
        put({2, 3, 0, 0, 0});
        text("BONN");
        put({5, 4, 10, 1, 1, 2});
    };
    layout(0);
    queries();
    const std::string entries = std::exchange(bytes, std::string());
    layout(2);
    text("RING");
    put({3, 0, 9});
    text("WEG");
    put({1, 0x80});
    text("GASSE");
    put({0, 0, 39});
    put({3, 1, 2, 3});
    queries();
    fuzzseeds::Write({entries, bytes});
    return 0;
}
