/*
 * Implements a structured storage held entirely in memory: a tree of nodes whose elements are
 * either byte streams or further nodes. The COM objects handed out are thin views that share a
 * node or a stream's bytes through shared_ptr, so two opens of one element see the same contents,
 * and an open view keeps its data alive after the element is removed. Each node has its own mutex,
 * and element pointers are used only while it is held. Copying goes through the destination's
 * IStorage interface, so the target may be another implementation.
 */
#include "platform/com/Bstr.h"
#include "platform/com/ComObject.h"
#include "platform/com/Enumerator.h"
#include "platform/com/Memory.h"
#include "platform/com/Storage.h"
#include "platform/com/StreamImpl.h"

#include <cstring>

namespace com {
namespace {

// Longest accepted name in char16_t units, without the terminator.
constexpr size_t kMaxElementName = 31;

struct StorageNode;

// One element: a stream's bytes or a sub-storage's node.
struct Element {
    std::u16string name;
    std::shared_ptr<SharedBytes> stream;  // set for streams
    std::shared_ptr<StorageNode> storage; // set for storages
    FILETIME created{};
};

// The contents of one storage; storages opened on the same element share it.
struct StorageNode {
    std::mutex mutex;
    // Names are unique under SameName: creating replaces or refuses an existing name, and renaming
    // refuses a clash. A replaced element keeps its place in the order.
    std::vector<Element> elements; // guarded by mutex, in creation order
    CLSID clsid{};                 // guarded by mutex
    DWORD stateBits = 0;           // guarded by mutex
    FILETIME modified{};           // guarded by mutex
};

// Accepts 1 to 31 characters without a backslash, slash, colon or exclamation mark.
bool ValidName(const OLECHAR* name) {
    if (name == nullptr || *name == 0) {
        return false;
    }
    size_t n = 0;
    for (; name[n] != 0; ++n) {
        const char16_t c = name[n];
        // The length test sits inside the loop, so an overlong name is rejected at index 31 and
        // the rest is not scanned. With exactly 31 characters the terminator at index 31 ends the
        // loop first.
        if (c == u'\\' || c == u'/' || c == u':' || c == u'!' || n >= kMaxElementName) {
            return false;
        }
    }
    return true;
}

// Compares without regard to case, one folded unit at a time.
bool SameName(const std::u16string& a, const OLECHAR* b) {
    size_t i = 0;
    for (; i < a.size(); ++i) {
        // The test for the terminator of b comes first, so a shorter b ends the comparison before
        // anything behind its end is read.
        if (b[i] == 0 || FoldCase(a[i]) != FoldCase(b[i])) {
            return false;
        }
    }
    // Rejects a longer b: "Data" against "DataX" matches for four characters and then finds 'X'
    // here.
    return b[i] == 0;
}

// The caller holds node.mutex and drops the pointer before unlocking, because adding or erasing an
// element can move the others. Stream and storage names share one namespace; the caller checks
// which kind it got.
Element* FindElement(StorageNode& node, const OLECHAR* name) {
    for (Element& e : node.elements) {
        if (SameName(e.name, name)) {
            return &e;
        }
    }
    return nullptr;
}

// A snapshot entry keeps its name in a string; the STATSTG handed out gets its own copy.
struct NamedStat {
    std::u16string name;
    STATSTG stat;
};

// Tells the enumerator how to turn a stored entry into one the client owns, and how to release it.
struct NamedStatPolicy {
    using Stored = NamedStat;
    using Out = STATSTG;
    static HRESULT Copy(Out& out, const Stored& in) {
        out = in.stat;
        // in.stat holds a null name, so each copy handed out gets its own block, which the
        // receiver frees with CoTaskMemFree.
        out.pwcsName = CoTaskMemString(in.name);
        return out.pwcsName == nullptr ? STG_E_INSUFFICIENTMEMORY : S_OK;
    }
    static void Free(Out& out) {
        CoTaskMemFree(out.pwcsName);
        // Cleared so that a second Free on the same entry does nothing.
        out.pwcsName = nullptr;
    }
};

using CEnumStatStg = Enumerator<IEnumSTATSTG, NamedStatPolicy>;

// A view of one node. It has no contents of its own, so a change made through one view shows in
// every other view of the node.
class CMemoryStorage final : public ComObject<CMemoryStorage, IStorage> {
public:
    CMemoryStorage(std::shared_ptr<StorageNode> node, std::u16string name)
        : m_node(std::move(node)), m_name(std::move(name)) {}

    // Adds an empty stream and opens it. If the name is taken, STGM_CREATE replaces the element
    // whatever its kind; without that flag the call fails and the old element stays.
    HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStream** ppstm) override {
        if (ppstm == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        *ppstm = nullptr;
        if (!ValidName(name)) {
            return STG_E_INVALIDNAME;
        }
        try {
            auto bytes = std::make_shared<SharedBytes>();
            // No lock is needed yet: the bytes become visible to others when the element enters
            // the node.
            bytes->modified = FileTimeNow();
            {
                std::lock_guard guard(m_node->mutex);
                Element* existing = FindElement(*m_node, name);
                if (existing != nullptr && (mode & STGM_CREATE) == 0) {
                    return STG_E_FILEALREADYEXISTS;
                }
                Element fresh{name, bytes, nullptr, FileTimeNow()};
                // Replacing swaps in new bytes instead of clearing the old ones, so streams
                // already open on the old element go on with their former contents.
                if (existing != nullptr) {
                    *existing = std::move(fresh);
                } else {
                    m_node->elements.push_back(std::move(fresh));
                }
                m_node->modified = FileTimeNow();
            }
            // Called after the node's lock is released. The element and the new stream object now
            // share the same bytes.
            return CreateStreamOnBytes(std::move(bytes), name, mode, ppstm);
        } catch (...) {
            return STG_E_INSUFFICIENTMEMORY;
        }
    }

    HRESULT OpenStream(const OLECHAR* name, void*, DWORD mode, DWORD, IStream** ppstm) override {
        if (ppstm == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        *ppstm = nullptr;
        if (!ValidName(name)) {
            return STG_E_INVALIDNAME;
        }
        std::shared_ptr<SharedBytes> bytes;
        {
            std::lock_guard guard(m_node->mutex);
            Element* e = FindElement(*m_node, name);
            // A sub-storage of that name counts as not found, just as a stream does in
            // OpenStorage.
            if (e == nullptr || !e->stream) {
                return STG_E_FILENOTFOUND;
            }
            // Taking a reference under the lock keeps the bytes alive if another thread destroys
            // the element before the stream object exists.
            bytes = e->stream;
        }
        try {
            return CreateStreamOnBytes(std::move(bytes), name, mode, ppstm);
        } catch (...) {
            return STG_E_INSUFFICIENTMEMORY;
        }
    }

    // Follows the same steps as CreateStream, with a fresh node in place of the bytes; STGM_CREATE
    // can therefore replace a whole subtree or a stream of that name.
    HRESULT CreateStorage(const OLECHAR* name, DWORD mode, DWORD, DWORD,
                          IStorage** ppstg) override {
        if (ppstg == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        *ppstg = nullptr;
        if (!ValidName(name)) {
            return STG_E_INVALIDNAME;
        }
        try {
            auto node = std::make_shared<StorageNode>();
            node->modified = FileTimeNow();
            {
                std::lock_guard guard(m_node->mutex);
                Element* existing = FindElement(*m_node, name);
                if (existing != nullptr && (mode & STGM_CREATE) == 0) {
                    return STG_E_FILEALREADYEXISTS;
                }
                Element fresh{name, nullptr, node, FileTimeNow()};
                if (existing != nullptr) {
                    *existing = std::move(fresh);
                } else {
                    m_node->elements.push_back(std::move(fresh));
                }
                m_node->modified = FileTimeNow();
            }
            *ppstg = MakeComObject<CMemoryStorage>(std::move(node), name).Detach();
            return S_OK;
        } catch (...) {
            return STG_E_INSUFFICIENTMEMORY;
        }
    }

    // The new view shares the element's node, so what is written through it is seen by views
    // opened earlier. The mode and the exclusion list are not consulted.
    HRESULT OpenStorage(const OLECHAR* name, IStorage*, DWORD, SNB, DWORD,
                        IStorage** ppstg) override {
        if (ppstg == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        *ppstg = nullptr;
        if (!ValidName(name)) {
            return STG_E_INVALIDNAME;
        }
        std::shared_ptr<StorageNode> node;
        {
            std::lock_guard guard(m_node->mutex);
            Element* e = FindElement(*m_node, name);
            if (e == nullptr || !e->storage) {
                return STG_E_FILENOTFOUND;
            }
            node = e->storage;
        }
        try {
            *ppstg = MakeComObject<CMemoryStorage>(std::move(node), name).Detach();
            return S_OK;
        } catch (...) {
            return STG_E_INSUFFICIENTMEMORY;
        }
    }

    // Merges the elements into dest: those of the same name are replaced, others there stay. The
    // filter arguments are ignored. The first failure ends the copy, and elements copied before it
    // remain in dest.
    HRESULT CopyTo(DWORD, const IID*, SNB, IStorage* dest) override {
        if (dest == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        std::vector<Element> elements;
        {
            std::lock_guard guard(m_node->mutex);
            // The list is copied so that the lock can be released before dest is called. dest may
            // be a view of this same node, and std::mutex cannot be locked twice by one thread.
            elements = m_node->elements;
        }
        for (const Element& e : elements) {
            const HRESULT hr = CopyElement(e, dest, e.name.c_str());
            if (FAILED(hr)) {
                return hr;
            }
        }
        return S_OK;
    }

    // Moves by copying and then deleting, which also works when dest is a different
    // implementation.
    HRESULT MoveElementTo(const OLECHAR* name, IStorage* dest, const OLECHAR* newName,
                          DWORD flags) override {
        if (dest == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        if (!ValidName(name) || !ValidName(newName)) {
            return STG_E_INVALIDNAME;
        }
        Element element;
        {
            std::lock_guard guard(m_node->mutex);
            Element* e = FindElement(*m_node, name);
            if (e == nullptr) {
                return STG_E_FILENOTFOUND;
            }
            element = *e;
        }
        const HRESULT hr = CopyElement(element, dest, newName);
        // The source is removed only after a successful copy, so a failure leaves it in place. Any
        // flags value other than STGMOVE_COPY means move.
        if (FAILED(hr) || flags == STGMOVE_COPY) {
            return hr;
        }
        // DestroyElement takes the node's lock itself, so it must not be held here.
        return DestroyElement(name);
    }

    // Changes go straight into the shared node, so there is nothing left to write at a commit.
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }

    // Builds a snapshot: elements created, renamed or destroyed later do not change an enumerator
    // already handed out.
    HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** ppenum) override {
        if (ppenum == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        *ppenum = nullptr;
        try {
            auto items = std::make_shared<std::vector<NamedStat>>();
            // Held over the whole loop while each element's own mutex is taken inside it. The
            // order is parent first, then child; code that locked a child and then its parent
            // could deadlock with this.
            std::lock_guard guard(m_node->mutex);
            for (const Element& e : m_node->elements) {
                NamedStat entry{e.name, {}};
                // Clears the whole structure, so the name stays null until NamedStatPolicy::Copy
                // fills it in.
                std::memset(&entry.stat, 0, sizeof(STATSTG));
                entry.stat.ctime = e.created;
                if (e.stream) {
                    std::lock_guard streamGuard(e.stream->mutex);
                    entry.stat.type = STGTY_STREAM;
                    entry.stat.cbSize.QuadPart = e.stream->bytes.size();
                    entry.stat.mtime = e.stream->modified;
                } else {
                    std::lock_guard storageGuard(e.storage->mutex);
                    entry.stat.type = STGTY_STORAGE;
                    entry.stat.clsid = e.storage->clsid;
                    entry.stat.mtime = e.storage->modified;
                }
                items->push_back(std::move(entry));
            }
            return CEnumStatStg::Create(std::move(items), ppenum);
        } catch (...) {
            return STG_E_INSUFFICIENTMEMORY;
        }
    }

    HRESULT DestroyElement(const OLECHAR* name) override {
        if (!ValidName(name)) {
            return STG_E_INVALIDNAME;
        }
        std::lock_guard guard(m_node->mutex);
        for (auto it = m_node->elements.begin(); it != m_node->elements.end(); ++it) {
            if (SameName(it->name, name)) {
                // Drops the node's reference alone; streams and storages still open on the element
                // keep its contents until they are released.
                m_node->elements.erase(it);
                m_node->modified = FileTimeNow();
                return S_OK;
            }
        }
        return STG_E_FILENOTFOUND;
    }

    HRESULT RenameElement(const OLECHAR* oldName, const OLECHAR* newName) override {
        if (!ValidName(oldName) || !ValidName(newName)) {
            return STG_E_INVALIDNAME;
        }
        try {
            std::lock_guard guard(m_node->mutex);
            Element* e = FindElement(*m_node, oldName);
            if (e == nullptr) {
                return STG_E_FILENOTFOUND;
            }
            Element* clash = FindElement(*m_node, newName);
            // A match with the element itself is allowed, so "data" can be renamed to "Data"
            // although the two names compare equal.
            if (clash != nullptr && clash != e) {
                return STG_E_FILEALREADYEXISTS;
            }
            e->name = newName;
            return S_OK;
        } catch (...) {
            return STG_E_INSUFFICIENTMEMORY;
        }
    }

    HRESULT SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*,
                            const FILETIME*) override {
        return S_OK;
    }

    HRESULT SetClass(REFCLSID clsid) override {
        std::lock_guard guard(m_node->mutex);
        m_node->clsid = clsid;
        return S_OK;
    }

    HRESULT SetStateBits(DWORD bits, DWORD mask) override {
        std::lock_guard guard(m_node->mutex);
        // Bits outside mask keep their value. With a state of 1100, bits 0011 and mask 0110
        // (binary), 1000 is kept and 0010 is added, giving 1010.
        m_node->stateBits = (m_node->stateBits & ~mask) | (bits & mask);
        return S_OK;
    }

    // Describes this storage; the caller frees pwcsName with CoTaskMemFree. The name stays null
    // with STATFLAG_NONAME and for the unnamed root.
    HRESULT Stat(STATSTG* stat, DWORD flags) override {
        if (stat == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        // Zeroed first, so that fields not set below, and the name after a failed allocation, read
        // as zero or null.
        std::memset(stat, 0, sizeof(STATSTG));
        if ((flags & STATFLAG_NONAME) == 0 && !m_name.empty()) {
            stat->pwcsName = CoTaskMemString(m_name);
            if (stat->pwcsName == nullptr) {
                return STG_E_INSUFFICIENTMEMORY;
            }
        }
        std::lock_guard guard(m_node->mutex);
        stat->type = STGTY_STORAGE;
        stat->clsid = m_node->clsid;
        stat->grfStateBits = m_node->stateBits;
        stat->mtime = m_node->modified;
        stat->grfMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
        return S_OK;
    }

private:
    // Copies one element (deeply) into dest under name.
    static HRESULT CopyElement(const Element& e, IStorage* dest, const OLECHAR* name) {
        // A stream is created even when it has no bytes; the write loop then does not run.
        if (e.stream) {
            ComPtr<IStream> target;
            HRESULT hr =
                dest->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                   target.ReleaseAndGetAddressOf());
            if (FAILED(hr)) {
                return hr;
            }
            std::vector<uint8_t> bytes;
            {
                std::lock_guard guard(e.stream->mutex);
                // The bytes are duplicated under the stream's lock and written without it, so no
                // call into dest happens while it is held.
                bytes = e.stream->bytes;
            }
            size_t done = 0;
            while (done < bytes.size()) {
                const size_t left = bytes.size() - done;
                // Write takes its count as a ULONG while the size is a size_t, so at most
                // 0x40000000 bytes (1 GiB) go per call: 2.5 GiB is written as 1, 1 and 0.5 GiB.
                const ULONG chunk = left > 0x40000000u ? 0x40000000u : static_cast<ULONG>(left);
                hr = target->Write(bytes.data() + done, chunk, nullptr);
                if (FAILED(hr)) {
                    return hr;
                }
                done += chunk;
            }
            return S_OK;
        }
        ComPtr<IStorage> target;
        HRESULT hr = dest->CreateStorage(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                         0, 0, target.ReleaseAndGetAddressOf());
        if (FAILED(hr)) {
            return hr;
        }
        ComPtr<IStorage> source;
        try {
            // Wraps the sub-storage's node in a temporary view so that CopyTo can walk it; CopyTo
            // calls CopyElement again for each child, which makes the copy deep.
            source = MakeComObject<CMemoryStorage>(e.storage, e.name);
        } catch (...) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        CLSID clsid{};
        {
            std::lock_guard guard(e.storage->mutex);
            clsid = e.storage->clsid;
        }
        // CopyTo transfers elements but not the class id, so it is set separately here.
        target->SetClass(clsid);
        return source->CopyTo(0, nullptr, nullptr, target.Get());
    }

    std::shared_ptr<StorageNode> m_node;
    // The name this view was created or opened under, for Stat; empty for the root.
    std::u16string m_name;
};

} // namespace
} // namespace com

// Makes a new, empty root storage whose single reference passes to the caller. The tree lives as
// long as views or elements refer to its nodes. Failures here use the general codes E_POINTER and
// E_OUTOFMEMORY, unlike the STG_E codes of the methods.
HRESULT CreateMemoryStorage(IStorage** ppstg) noexcept {
    if (ppstg == nullptr) {
        return E_POINTER;
    }
    *ppstg = nullptr;
    try {
        auto node = std::make_shared<com::StorageNode>();
        node->modified = com::FileTimeNow();
        *ppstg = MakeComObject<com::CMemoryStorage>(std::move(node), std::u16string()).Detach();
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
