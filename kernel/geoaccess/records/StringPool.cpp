/*
 * Stores and looks up the names of one string section, using a table of page windows so that a
 * name is found by its byte offset without holding the whole section in memory. A section is
 * assigned first; after that either Create prepares it empty, or the first Access scans it once to
 * derive the fill, the last name start of each page and the copies of page-crossing names. Reads
 * go from the offset to raw bytes and then through the fix words, which must therefore be loaded
 * before text is expanded. Inserts run the other way: compress, look for an equal stored name,
 * then append at the fill. The page table, the fill and the divided copies describe the same bytes
 * and have to change together.
 */
#include "kernel/geoaccess/records/StringPool.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/MultiLanguageString.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/SectionReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr const char* kChannel = "GeoAccess";
constexpr const char* kListMark = "FIXWORDLIST";
// Length of kListMark without its terminator; the two have to be changed together, because the
// prefix tests compare exactly this many bytes.
constexpr size_t kListMarkLength = 11;

// Orders by unsigned byte values, and a prefix comes before the longer name: "berg" against
// "bergen" agrees over 4 bytes and gives -1 by length. Sorting and searching the index both rest
// on this order, so a change here must apply to both.
int CompareBytes(const uint8_t* left, size_t leftLength, const std::string& right) {
    const size_t common = std::min(leftLength, right.size());
    const int result = std::memcmp(left, right.data(), common);
    if (result != 0) {
        return result < 0 ? -1 : 1;
    }
    return leftLength < right.size() ? -1 : (leftLength > right.size() ? 1 : 0);
}

} // namespace

StringPool::StringPool(FileCache* cache, uint8_t kind) : m_pCache(cache), m_nKind(kind) {}

StringPool::~StringPool() {
    Close();
}

int32_t StringPool::GetSizes(SectionSizes& sizes, const SCreateParams& params) const {
    if (m_nKind == 0) {
        // The reserved byte is added only to a pool that has room for names: 100 bytes with the
        // reserve give a section of 101, while 0 bytes stay 0. GetParams takes the same byte off
        // again, so the two functions must stay inverse.
        const int32_t bytes = params.nPool0Bytes + (params.bReserveEmpty != 0 ? 1 : 0);
        sizes.size[readerkind::StringPool0] = params.nPool0Bytes > 0 ? bytes : 0;
    } else {
        sizes.size[readerkind::StringPool1] = params.nPool1Bytes;
    }
    return 0;
}

int32_t StringPool::GetParams(const SectionSizes& sizes, SCreateParams& params) const {
    if (m_nKind == 0) {
        const int32_t bytes = sizes.size[readerkind::StringPool0];
        params.nPool0Bytes = bytes - (params.bReserveEmpty != 0 && bytes > 0 ? 1 : 0);
    } else {
        params.nPool1Bytes = sizes.size[readerkind::StringPool1];
    }
    return 0;
}

int32_t StringPool::GetUsedSizes(SectionSizes& sizes) const {
    sizes.size[m_nKind == 0 ? readerkind::StringPool0 : readerkind::StringPool1] = m_nFill;
    return 0;
}

// Refuses while a use period is open, since the page windows and locked addresses belong to the
// current section. An empty range (begin equal to end) is accepted and gives size 0: such a pool
// reads nothing and stores nothing.
int32_t StringPool::AssignSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end) {
    if (IsAccessed()) {
        return geoerr::AlreadyOpen;
    }
    const int32_t served = m_nKind == 0 ? readerkind::StringPool0 : readerkind::StringPool1;
    if (kind != served) {
        return geoerr::SectionNotUsed;
    }
    if (begin < 0 || end < 0 || end < begin) {
        return geoerr::SectionTooSmall;
    }
    // Drops the pages, index and fill of the previous section before the bounds change; otherwise
    // old offsets would be looked up in the new section.
    Close();
    m_nFileId = fileId;
    m_nBegin = begin;
    m_nEnd = end;
    m_nSize = end - begin;
    m_bHasSection = true;
    return 0;
}

int32_t StringPool::Finalize() {
    if (!m_bHasSection) {
        return geoerr::NoMemoryGiven;
    }
    m_fixWordSource = kBuiltInFixWords;
    m_nDuplicates = 0;
    m_nInserted = 0;
    m_nSavedBytes = 0;
    return 0;
}

// The order matters: the page table comes first because inserting needs it, then the fill, which
// StringPagesInit leaves alone when creating, and the fix words last. With bReserveEmpty the fill
// starts at 1, so the first inserted name gets offset 1 and offset 0 stays a zero byte.
int32_t StringPool::Create(const SCreateParams& params) {
    if (!m_bHasSection) {
        return geoerr::NoMemoryGiven;
    }
    const int32_t result = StringPagesInit(true);
    if (result != 0) {
        return result;
    }
    m_nFill = (m_nKind == 0 && params.bReserveEmpty != 0 && m_nSize > 0) ? 1 : 0;
    m_nDuplicates = 0;
    m_nInserted = 0;
    m_nSavedBytes = 0;
    SetFixWords(std::string());
    return 0;
}

// A text shorter than the mark cannot match it and is treated like any other text without the
// mark: a list already stored in the pool is used, or else the built-in one. The result is 0 even
// when the given list could not be stored.
int32_t StringPool::SetFixWords(const std::string& text) {
    m_fixWordSource = kBuiltInFixWords;
    if (text.compare(0, kListMarkLength, kListMark) == 0) {
        LoadFixWords(text, true);
    } else {
        LoadFixWords(m_fixWordSource, false);
    }
    m_bFixWordsLoaded = true;
    return 0;
}

// With insert set, the given list is stored and parsed; otherwise the pool's first string is used
// if it carries the mark, and the source serves as the fallback. The order of the words fixes
// their codes, so names already stored can be read back only with the list they were compressed
// with.
void StringPool::LoadFixWords(const std::string& source, bool insert) {
    std::string list;
    if (insert) {
        m_fixWords.clear(); // the list itself is stored uncompressed
        InsertString(source);
        list = source;
    } else {
        const uint8_t* bytes = nullptr;
        size_t length = 0;
        // An empty name at offset 0 is the reserved byte, so the list is then looked for at offset
        // 1. The raw bytes are taken because nothing can be expanded before the words are known.
        if (RawString(0, bytes, length) && length == 0) {
            RawString(1, bytes, length);
        }
        if (bytes != nullptr && length >= kListMarkLength &&
            std::memcmp(bytes, kListMark, kListMarkLength) == 0) {
            list.assign(reinterpret_cast<const char*>(bytes), length);
        } else {
            list = source;
        }
    }
    m_fixWords.clear();
    size_t position = 0;
    // Splits at '#', skipping empty parts and the mark itself: "FIXWORDLIST#wald#berg#" gives wald
    // index 0 and berg index 1, stored as second bytes 50 and 51. Words past the limit of 31 are
    // ignored, which keeps the codes within 50 to 80.
    while (position <= list.size() && m_fixWords.size() < kMaxFixWords) {
        size_t next = list.find('#', position);
        if (next == std::string::npos) {
            next = list.size();
        }
        const std::string part = list.substr(position, next - position);
        if (!part.empty() && part.compare(0, kListMarkLength, kListMark) != 0) {
            m_fixWords.push_back(part);
        }
        position = next + 1;
    }
}

// Divides the section into windows that end at cache page boundaries. When creating, the windows
// get no name starts, so lookups find nothing until Insert sets them; otherwise each window is
// locked briefly and scanned. On an error the table is left partly built, and Access discards it.
int32_t StringPool::StringPagesInit(bool creating) {
    m_pages.clear();
    m_divided.clear();
    m_bPagesBuilt = true;
    if (m_nSize == 0) {
        return 0;
    }
    int32_t pageSize = 0;
    int32_t boundary = 0;
    m_pCache->GetNextPageBoundary(m_nFileId, m_nBegin, pageSize, boundary);
    // An upper bound used only for reserving. With page size 4096, first boundary 4096 and section
    // 1000 to 10000 it gives 10000 / 4096 + 1 = 3, matching the windows 1000-4096, 4096-8192 and
    // 8192-10000; a section that ends on a boundary counts one too many.
    const int64_t pageCount = (int64_t{m_nEnd} + pageSize - boundary) / pageSize + 1;
    try {
        m_pages.reserve(static_cast<size_t>(pageCount));
        // Only a starting capacity for the divided copies: 2048 bytes up to 10 pages, then 200
        // bytes a page. The buffer still grows on demand.
        m_divided.reserve(pageCount < 11 ? 2048 : static_cast<size_t>(200 * pageCount));
    } catch (const std::bad_alloc&) {
        LogFormat(kChannel, loglevel::Error,
                  "Not enough memory to create StringPage of size %lld in "
                  "StringPool::StringPagesInit()",
                  static_cast<long long>(pageCount));
        return geoerr::OutOfMemory;
    }
    if (creating) {
        // The zeros are needed later: a scan of the section derives the fill from the last byte
        // that is not zero, so leftover bytes behind the names would be taken for names.
        m_pCache->FillBytes(m_nFileId, m_nBegin, m_nSize, 0);
    }
    StringPage* pending = nullptr; // the page whose divided copy still lacks its tail
    bool previousOpen = false;     // the previous window ended inside a name
    int64_t windowStart = m_nBegin;
    int64_t windowEnd = std::min<int64_t>(boundary, m_nEnd);
    if (!creating) {
        m_nFill = 0;
    }
    while (windowStart < m_nEnd) {
        std::unique_ptr<StringPage> page(new (std::nothrow) StringPage());
        if (!page) {
            LogFormat(kChannel, loglevel::Error,
                      "Not enough memory to create StringPage of size %lld in "
                      "StringPool::StringPagesInit()",
                      static_cast<long long>(pageCount));
            return geoerr::OutOfMemory;
        }
        page->start = static_cast<int32_t>(windowStart - m_nBegin);
        page->length = static_cast<int32_t>(windowEnd - windowStart);
        page->pointer.Initialize(m_pCache, m_nFileId, static_cast<int32_t>(windowStart),
                                 static_cast<int32_t>(windowEnd));
        if (!creating) {
            std::byte* address = nullptr;
            // A window granted only in part counts as unreadable, because the scan below touches
            // all of its bytes.
            if (page->pointer.Lock(address) != 0 || page->pointer.Granted() < page->length) {
                return geoerr::CannotReadBuffer;
            }
            const auto* bytes = reinterpret_cast<const uint8_t*>(address);
            const auto length = static_cast<size_t>(page->length);
            const auto* firstZero = static_cast<const uint8_t*>(std::memchr(bytes, 0, length));
            if (previousOpen) {
                // The head up to the first terminator completes the previous name's copy.
                const size_t head = firstZero != nullptr ? firstZero - bytes + 1 : length;
                if (pending != nullptr) {
                    if (!AppendDivided(bytes, bytes + head)) {
                        return geoerr::OutOfMemory;
                    }
                    pending->dividedLength += static_cast<int32_t>(head);
                }
                // The previous window set the fill to its own end as a provisional value. The
                // terminator found here gives the real end of the crossing name, counted with its
                // zero byte.
                if (firstZero != nullptr) {
                    m_nFill = std::max<int32_t>(m_nFill, page->start + static_cast<int32_t>(head));
                }
                pending = nullptr;
            }
            const uint8_t* lastZero = nullptr;
            for (size_t i = length; i-- > 0;) {
                if (bytes[i] == 0) {
                    lastZero = bytes + i;
                    break;
                }
            }
            // A last byte other than zero means that a name runs on into the next window. With
            // start 4096, length 4096 and the last zero at index 4000, the name starts at index
            // 4001: lastStart becomes 8097 and the first 95 bytes go into the divided copy, to be
            // completed by the next round.
            if (bytes[length - 1] != 0) {
                if (lastZero != nullptr) {
                    const size_t nameStart = lastZero - bytes + 1;
                    page->lastStart = page->start + static_cast<int32_t>(nameStart);
                    page->divided = static_cast<int64_t>(m_divided.size());
                    page->dividedLength = static_cast<int32_t>(length - nameStart);
                    if (!AppendDivided(bytes + nameStart, bytes + length)) {
                        return geoerr::OutOfMemory;
                    }
                    pending = page.get();
                } else {
                    page->lastStart = -1;
                }
                previousOpen = true;
                m_nFill = page->start + page->length;
            } else {
                // No name is cut off here, so the last byte is recorded as the highest possible
                // start and each offset in the window can be resolved in it. The loop then places
                // the fill just behind the terminator of the last non-empty name: "ab" followed by
                // zeros at the section's start gives 1 + 2 = 3.
                page->lastStart = page->start + page->length - 1;
                for (size_t i = length; i-- > 0;) {
                    if (bytes[i] != 0) {
                        m_nFill =
                            std::max<int32_t>(m_nFill, page->start + static_cast<int32_t>(i) + 2);
                        break;
                    }
                }
                previousOpen = false;
            }
            page->pointer.Unlock();
        }
        m_pages.push_back(std::move(page));
        windowStart = windowEnd;
        windowEnd = std::min<int64_t>(windowEnd + pageSize, m_nEnd);
    }
    return 0;
}

bool StringPool::AppendDivided(const uint8_t* begin, const uint8_t* end) {
    const size_t size = m_divided.size() + static_cast<size_t>(end - begin);
    try {
        m_divided.insert(m_divided.end(), begin, end);
    } catch (const std::bad_alloc&) {
        LogFormat(kChannel, loglevel::Error,
                  "Not enough memory to create %zu Byte in StringPool::ReAllocDevidedStrings()",
                  size);
        return false;
    }
    return true;
}

// The page cut is worked out from the offset: 10 bytes at offset 4090, in a page of 4096 bytes
// starting at 0, put 6 bytes there and 4 at the beginning of the next page. Pages that are not
// locked make the write fail, which is why Insert locks them all beforehand.
bool StringPool::WriteIntoPages(StringPage* first, int32_t offset, const std::string& bytes) {
    // The pages that the bytes cover, in order, each locked by the insert: all of them are
    // checked before the first byte is written, so a refused write changes nothing.
    const auto from = std::find_if(m_pages.begin(), m_pages.end(),
                                   [first](const auto& page) { return page.get() == first; });
    for (int pass = 0; pass < 2; ++pass) {
        size_t done = 0;
        for (auto it = from; it != m_pages.end() && done < bytes.size(); ++it) {
            StringPage& page = **it;
            const int64_t at = int64_t{offset} + static_cast<int64_t>(done) - page.start;
            if (page.data == nullptr || at < 0 || at >= page.length) {
                return false;
            }
            const size_t count =
                std::min(bytes.size() - done, static_cast<size_t>(page.length - at));
            if (pass == 1) {
                std::memcpy(page.data + at, bytes.data() + done, count);
            }
            done += count;
        }
        if (done != bytes.size()) {
            return false;
        }
    }
    return true;
}

// Keeps a page locked once it has been touched; its address stays in data until UnlockPages. The
// second test under the lock keeps two readers from locking the same page twice, which the single
// Unlock there would not balance.
bool StringPool::LockPage(StringPage& page) {
    if (page.data != nullptr) {
        return true;
    }
    m_lock.Enter();
    if (page.data == nullptr) {
        std::byte* address = nullptr;
        if (page.pointer.Lock(address) == 0 && page.pointer.Granted() >= page.length) {
            page.data = reinterpret_cast<uint8_t*>(address);
        }
    }
    m_lock.Leave();
    return page.data != nullptr;
}

void StringPool::UnlockPages() {
    for (auto& page : m_pages) {
        if (page->data != nullptr) {
            page->pointer.Unlock();
            page->data = nullptr;
        }
    }
}

// Only the use that opens the period does the setup. A table left by Create or by an earlier
// period is kept, since Reset does not discard it, so the section is scanned again only after
// Close.
int32_t StringPool::Access() {
    if (!m_bHasSection) {
        return geoerr::NoMemoryGiven;
    }
    if (m_lock.BeginFirst()) {
        int32_t result = 0;
        if (!m_bPagesBuilt) {
            result = StringPagesInit(false);
        }
        // Clears the half-built table and its flag so that the next Access starts a fresh scan
        // instead of reading from an incomplete one.
        if (result != 0) {
            m_pages.clear();
            m_divided.clear();
            m_bPagesBuilt = false;
            m_lock.Leave();
            return result;
        }
        m_lock.EndFirst();
        if (!m_bFixWordsLoaded) {
            try {
                LoadFixWords(m_fixWordSource.empty() ? std::string(kBuiltInFixWords)
                                                     : m_fixWordSource,
                             false);
                m_bFixWordsLoaded = true;
            } catch (const std::bad_alloc&) {
                // Without its fix words the pool would misread its names: the access ends.
                m_fixWords.clear();
                LogText(kChannel, loglevel::Error,
                        "Not enough memory to create FixWords in StringPool::LoadFixWords()");
                // The use was already counted by EndFirst, so it has to be given back before the
                // error is returned.
                Unaccess();
                return geoerr::OutOfMemory;
            }
        }
    }
    return 0;
}

int32_t StringPool::Unaccess() {
    if (!m_bHasSection) {
        return geoerr::NoMemoryGiven;
    }
    m_lock.Decrement();
    return Reset();
}

// Acts only when the last use has ended. It releases the locked views and the index, but keeps the
// page table, divided copies, fill and fix words for the next period. Raw name addresses become
// invalid here.
int32_t StringPool::Reset() {
    if (m_lock.IsLastUse()) {
        UnlockPages();
        m_index.clear();
        m_bIndexBuilt = false;
        m_lock.SetState(0);
        m_lock.Leave();
    }
    return 0;
}

int32_t StringPool::Close() {
    UnlockPages();
    m_pages.clear();
    m_divided.clear();
    m_bPagesBuilt = false;
    m_index.clear();
    m_bIndexBuilt = false;
    m_lastInserted.clear();
    m_nLastOffset = -1;
    m_nFill = 0;
    m_bFixWordsLoaded = false;
    m_lock.SetState(0);
    return 0;
}

// Takes the first page whose last name start is at or behind the offset. The offset is not checked
// to be the start of a name. The returned bytes point into a locked page or into the divided
// copies, so they must not be used after the pages are unlocked or after an insert, which may move
// that buffer.
bool StringPool::RawString(int32_t offset, const uint8_t*& bytes, size_t& length) {
    bytes = nullptr;
    length = 0;
    if (offset < 0 || offset >= m_nFill || m_nSize == 0) {
        return false;
    }
    for (auto& pagePointer : m_pages) {
        StringPage& page = *pagePointer;
        if (page.lastStart < offset) {
            continue;
        }
        // Offsets inside the tail of a name that began in an earlier page have no page.
        if (offset < page.start) {
            return false;
        }
        // The copy belongs to the page's last name alone; names before it end inside the page and
        // are read directly. The search for the terminator stops at the end of the copy, so an
        // incomplete copy is reported as damaged.
        if (page.lastStart == offset && page.divided >= 0) {
            const uint8_t* copy = m_divided.data() + page.divided;
            const auto* end = static_cast<const uint8_t*>(
                std::memchr(copy, 0, static_cast<size_t>(page.dividedLength)));
            if (end == nullptr) {
                return false;
            }
            bytes = copy;
            length = static_cast<size_t>(end - copy);
            return true;
        }
        if (!LockPage(page)) {
            return false;
        }
        const uint8_t* begin = page.data + (offset - page.start);
        const auto* end = static_cast<const uint8_t*>(
            std::memchr(begin, 0, static_cast<size_t>(page.start + page.length - offset)));
        if (end == nullptr) {
            return false;
        }
        bytes = begin;
        length = static_cast<size_t>(end - begin);
        return true;
    }
    return false;
}

// A mark counts only when a valid word code follows it; a mark at the end or before another byte
// is copied unchanged. The codes depend on the list loaded at the moment.
std::string StringPool::Expand(const uint8_t* bytes, size_t length) const {
    std::string text;
    text.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] == kFixWordMark && i + 1 < length && bytes[i + 1] >= kFixWordBase &&
            bytes[i + 1] < kFixWordBase + m_fixWords.size()) {
            text += m_fixWords[bytes[i + 1] - kFixWordBase];
            ++i;
        } else {
            text.push_back(static_cast<char>(bytes[i]));
        }
    }
    return text;
}

Utf8String StringPool::GetString(int32_t offset) {
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    Utf8String text;
    if (RawString(offset, bytes, length)) {
        const std::string expanded = Expand(bytes, length);
        text.Assign(expanded.data(), expanded.data() + expanded.size());
    }
    return text;
}

// Only kNoString is reported as missing. Other offsets without a readable name give an empty text
// and the result 0, so callers cannot tell damage from an empty name by the result.
int32_t StringPool::GetMultiLanguageString(int32_t offset, MultiLanguageString& text) {
    if (offset == kNoString) {
        text.Clear();
        return geoerr::EndOfData;
    }
    text.Set(GetString(offset));
    return 0;
}

int32_t StringPool::GetLanguageText(int32_t offset, int32_t language, Utf8String& text,
                                    bool& found) {
    found = false;
    MultiLanguageString names;
    const int32_t result = GetMultiLanguageString(offset, names);
    if (result != 0) {
        text.Clear();
        return result;
    }
    int32_t chosen = 0;
    text = names.GetText(language, found, chosen);
    return 0;
}

int32_t StringPool::GetTextByIndex(int32_t offset, int32_t index, Utf8String& text,
                                   int32_t& language) {
    MultiLanguageString names;
    const int32_t result = GetMultiLanguageString(offset, names);
    if (result != 0) {
        text.Clear();
        return result;
    }
    return names.GetTextByIndex(index, text, language);
}

// The number of languages is not asked for: the index rises until GetTextByIndex refuses it, and
// that refusal is the normal end, not an error of this call.
int32_t StringPool::GetLanguages(int32_t offset, std::vector<int32_t>& languages) {
    languages.clear();
    MultiLanguageString names;
    const int32_t result = GetMultiLanguageString(offset, names);
    if (result != 0) {
        return result;
    }
    Utf8String text;
    int32_t language = 0;
    for (int32_t index = 0; names.GetTextByIndex(index, text, language) == 0; ++index) {
        languages.push_back(language);
    }
    return 0;
}

// At each position the first matching word in list order wins, not the longest, so a long word
// must stand before a word it begins with. "Bergstraße" keeps "Berg" and replaces the 7 bytes of
// "straße" by 2, which adds 5 to the saved bytes. The match is byte-wise and case-sensitive. The
// count rises even if the name is not stored in the end, so callers restore it.
std::string StringPool::Compress(const std::string& text) {
    bool any = false;
    for (const std::string& word : m_fixWords) {
        if (text.find(word) != std::string::npos) {
            any = true;
            break;
        }
    }
    if (!any) {
        return text;
    }
    std::string compressed;
    size_t position = 0;
    while (position < text.size()) {
        bool replaced = false;
        for (size_t index = 0; index < m_fixWords.size(); ++index) {
            const std::string& word = m_fixWords[index];
            if (text.compare(position, word.size(), word) == 0) {
                compressed.push_back(static_cast<char>(kFixWordMark));
                compressed.push_back(static_cast<char>(kFixWordBase + index));
                position += word.size();
                m_nSavedBytes += static_cast<int32_t>(word.size()) - 2;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            compressed.push_back(text[position++]);
        }
    }
    return compressed;
}

int StringPool::Compare(int32_t offset, const std::string& bytes) {
    const uint8_t* stored = nullptr;
    size_t length = 0;
    RawString(offset, stored, length);
    return CompareBytes(stored, length, bytes);
}

// Walks the names by their lengths: "ab" at 0 puts the next name at 3. The walk ends at the first
// name that cannot be read; names behind it are missing from the index, so an equal text would be
// stored again. The stable sort keeps equal names in offset order, and a search then finds the
// lowest offset.
int32_t StringPool::BuildIndex() {
    m_index.clear();
    int32_t offset = 0;
    while (offset < m_nFill) {
        const uint8_t* bytes = nullptr;
        size_t length = 0;
        if (!RawString(offset, bytes, length)) {
            break;
        }
        m_index.push_back(offset);
        offset += static_cast<int32_t>(length) + 1;
    }
    std::stable_sort(m_index.begin(), m_index.end(), [this](int32_t left, int32_t right) {
        const uint8_t* bytes = nullptr;
        size_t length = 0;
        RawString(right, bytes, length);
        return Compare(left, std::string(reinterpret_cast<const char*>(bytes), length)) < 0;
    });
    m_bIndexBuilt = true;
    return 0;
}

int32_t StringPool::InsertString(const Utf8String& text) {
    return InsertString(std::string(text.CStr()));
}

int32_t StringPool::InsertString(const std::string& bytes) {
    // Memory that runs out before the name is stored (compressing it, building or searching
    // the index) refuses the name; the pool stays as it was.
    const int32_t savedBefore = m_nSavedBytes;
    try {
        return Insert(bytes);
    } catch (const std::bad_alloc&) {
        m_nSavedBytes = savedBefore;
        std::fputs("Exception in StringPool::InsertString!\n", stdout);
        return kNoString;
    }
}

// Does everything that can fail before it changes the pool's records: locking, compressing,
// searching, reserving and copying. Once the bytes are written, the remaining steps need no
// memory. Early exits put the saved-bytes count back, since Compress has already raised it.
int32_t StringPool::Insert(const std::string& bytes) {
    if (m_nSize == 0 || !m_bPagesBuilt || !m_pCache->IsWritable(m_nFileId)) {
        return kNoString;
    }
    for (auto& page : m_pages) {
        if (!LockPage(*page)) {
            return kNoString;
        }
    }
    const int32_t savedBefore = m_nSavedBytes;
    const std::string compressed = Compress(bytes);
    // A shortcut for runs of the same name that avoids the index search. The offset test is needed
    // because the remembered name is empty at first and would otherwise match an empty text.
    if (m_nLastOffset >= 0 && compressed == m_lastInserted) {
        m_nSavedBytes = savedBefore;
        ++m_nDuplicates;
        return m_nLastOffset;
    }
    if (!m_bIndexBuilt) {
        BuildIndex();
    }
    const auto found = std::lower_bound(
        m_index.begin(), m_index.end(), compressed,
        [this](int32_t offset, const std::string& key) { return Compare(offset, key) < 0; });
    if (found != m_index.end() && Compare(*found, compressed) == 0) {
        m_nSavedBytes = savedBefore;
        ++m_nDuplicates;
        return *found;
    }
    const int64_t needed = static_cast<int64_t>(compressed.size()) + 1;
    // The terminator counts as well: with size 100 and fill 97, "ab" needs 3 bytes and just fits,
    // while "abc" needs 4 and is refused.
    if (int64_t{m_nSize} - m_nFill < needed) {
        m_nSavedBytes = savedBefore;
        return kNoString;
    }
    // The page that holds the fill.
    StringPage* page = nullptr;
    for (auto& candidate : m_pages) {
        if (m_nFill >= candidate->start && m_nFill < candidate->start + candidate->length) {
            page = candidate.get();
            break;
        }
    }
    if (page == nullptr) {
        m_nSavedBytes = savedBefore;
        return kNoString;
    }
    const std::string stored = compressed + '\0';
    const int32_t offset = m_nFill;
    // Memory first (the divided copy of a name that runs into the next page, room in the
    // index), so that a refused insert leaves the section as it was.
    const bool crosses = int64_t{offset} + needed > int64_t{page->start} + page->length;
    if (m_index.size() == m_index.capacity()) {
        // Grows in large steps, from 0 to 1024 and then to 3072 entries, so that the insertion
        // into the index after the write cannot run out of memory.
        m_index.reserve(m_index.size() * 2 + 1024); // std::bad_alloc: nothing changed yet
    }
    std::string last(compressed);
    const size_t dividedBefore = m_divided.size();
    if (crosses &&
        !AppendDivided(reinterpret_cast<const uint8_t*>(stored.data()),
                       reinterpret_cast<const uint8_t*>(stored.data()) + stored.size())) {
        LogText(kChannel, loglevel::Error,
                " StringPool::InsertString(): ERROR in line "
                "ReAllocDevidedStrings->E_GAC_OUTOFMEMORY.");
        m_nSavedBytes = savedBefore;
        return kNoString;
    }
    if (!WriteIntoPages(page, offset, stored)) {
        // Takes the unused copy off the end again, so the divided strings hold no bytes that no
        // page refers to.
        m_divided.resize(dividedBefore);
        m_nSavedBytes = savedBefore;
        return kNoString;
    }
    // Makes the name visible to RawString. Earlier names in the page stay reachable because their
    // offsets are lower, and the divided copy set below must belong to this same start.
    page->lastStart = offset;
    if (crosses) {
        page->divided = static_cast<int64_t>(dividedBefore);
        page->dividedLength = static_cast<int32_t>(stored.size());
    }
    m_nFill += static_cast<int32_t>(needed);
    // The place is searched again because the reserve above may have moved the index, which makes
    // the earlier iterator invalid.
    m_index.insert(std::lower_bound(m_index.begin(), m_index.end(), compressed,
                                    [this](int32_t other, const std::string& key) {
                                        return Compare(other, key) < 0;
                                    }),
                   offset);
    m_lastInserted.swap(last);
    m_nLastOffset = offset;
    ++m_nInserted;
    return offset;
}

// An address inside a name gives the offset of that byte, not of the name's start. Text returned
// by GetString is an expanded copy, so its address is not found here.
int32_t StringPool::PointerToOffset(const void* address) const {
    const auto* target = static_cast<const uint8_t*>(address);
    for (const auto& page : m_pages) {
        if (page->data != nullptr && target >= page->data && target < page->data + page->length) {
            return page->start + static_cast<int32_t>(target - page->data);
        }
        if (page->divided >= 0) {
            const uint8_t* copy = m_divided.data() + page->divided;
            if (target >= copy && target < copy + page->dividedLength) {
                return page->lastStart + static_cast<int32_t>(target - copy);
            }
        }
    }
    return -1;
}
