#pragma once

#include "kernel/geoaccess/GeoAccessError.h"
// One string section of a map data file: NUL-terminated UTF-8 names one after the other,
// each known by its byte offset in the section. Frequent words are stored as the two bytes
// 0x14, 50 + index of a fix word (at most 31 fix words, from the list stored as the pool's
// first string "FIXWORDLIST#word#...#", or the built-in list). The section is read through the
// FileCache page by page; a name that crosses a cache page boundary is also kept whole in the
// divided-strings buffer. New pools append names, compressed, reusing an equal stored name.
//
// A pool of kind 0 serves reader kind 4, one of kind 1 reader kind 10. Reads are valid inside
// Access/Unaccess; the first Access builds the page table and loads the fix words.
//
// Damaged sections: a name whose terminator is not in its page (or, for a name crossing into
// the next page, not in that page's head) reads as an empty text; nothing is read outside a
// locked page or the divided-strings buffer.
//
// Results: 0 or a code: geoerr::SectionTooSmall bad section bounds, geoerr::AlreadyOpen
// AssignSection while accessed, geoerr::NoMemoryGiven no section, geoerr::OutOfMemory out of
// memory, geoerr::EndOfData no string at the offset (multi-language reads), geoerr::SectionNotUsed
// a kind the pool does not serve. InsertString answers 999999999 when the name cannot be stored.
// The cache is borrowed. Access, Unaccess and the lazy locking of pages are serialised by the
// pool's AccessLock; inserting needs the pool exclusively.
//
// The divided copies are kept as offsets into the divided-strings buffer, so growing that
// buffer moves nothing that an insert would have to refuse: a name is refused only when memory
// or room runs out, and then the pool stays as it was.
//
// Inserting writes the name into the locked pages themselves (views of a file open for
// writing are shared with it); the data access object's commit writes them back to the disk
// (FileCache::FlushFile). A pool on a file open read-only stores nothing.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/AccessLock.h"
#include "kernel/geoaccess/cache/CachePointer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FileCache;
class MultiLanguageString;
struct SectionSizes;
struct SCreateParams;

class StringPool {
public:
    static constexpr int32_t kNoString = 999999999;
    static constexpr uint8_t kFixWordMark = 0x14;
    static constexpr uint8_t kFixWordBase = 50;
    static constexpr size_t kMaxFixWords = 31;
    static constexpr const char* kBuiltInFixWords = "FIXWORDLIST#Bahnhofstra\xC3\x9F"
                                                    "e#stra\xC3\x9F"
                                                    "e#Stra\xC3\x9F"
                                                    "e#wald#berg#stadt#dorf#";

    StringPool(FileCache* cache, uint8_t kind);
    ~StringPool();
    StringPool(const StringPool&) = delete;
    StringPool& operator=(const StringPool&) = delete;

    // Section reader operations.
    int32_t GetSizes(SectionSizes& sizes, const SCreateParams& params) const;
    int32_t GetParams(const SectionSizes& sizes, SCreateParams& params) const;
    int32_t GetUsedSizes(SectionSizes& sizes) const;
    int32_t AssignSection(int32_t kind, int32_t fileId, int32_t begin, int32_t end);
    int32_t Finalize();
    // Prepares a new, empty pool in a freshly created (zeroed) section.
    int32_t Create(const SCreateParams& params);
    int32_t Access();
    int32_t Unaccess();
    // Unlocks the pages when no use period is open.
    int32_t Reset();
    // Unlocks and frees the page table and the divided strings; the fill becomes 0.
    int32_t Close();
    bool IsAccessed() const { return m_lock.State() >= 2; }

    // The expanded name at the offset; empty for a negative offset, one at or past the fill, a
    // pool without section, or a damaged name.
    Utf8String GetString(int32_t offset);
    // Multi-language reads of the name at the offset; kNoString gives geoerr::EndOfData.
    int32_t GetMultiLanguageString(int32_t offset, MultiLanguageString& text);
    int32_t GetLanguageText(int32_t offset, int32_t language, Utf8String& text, bool& found);
    int32_t GetTextByIndex(int32_t offset, int32_t index, Utf8String& text, int32_t& language);
    int32_t GetLanguages(int32_t offset, std::vector<int32_t>& languages);

    // The offset of the stored (or equal, already stored) name, or kNoString.
    int32_t InsertString(const Utf8String& text);
    int32_t InsertString(const std::string& bytes);
    // The built-in list, then: a text beginning with "FIXWORDLIST" is inserted and used.
    int32_t SetFixWords(const std::string& text);
    // The offset of a name given its address in a locked page or in the divided strings; -1
    // when it lies in neither.
    int32_t PointerToOffset(const void* address) const;

    int32_t Fill() const { return m_nFill; }
    int32_t Duplicates() const { return m_nDuplicates; }
    int32_t Inserted() const { return m_nInserted; }
    int32_t SavedBytes() const { return m_nSavedBytes; }
    const std::vector<std::string>& FixWords() const { return m_fixWords; }

private:
    struct StringPage {
        int32_t start = 0; // relative to the section
        int32_t length = 0;
        int32_t lastStart = -1;
        CachePointer pointer;
        uint8_t* data = nullptr;   // while locked; writable when the file is
        int64_t divided = -1;      // offset of the divided copy in m_divided, or -1
        int32_t dividedLength = 0; // bytes of the copy, terminator included when whole
    };
    // A name's raw bytes (terminator excluded); false when there is none or it is damaged.
    bool RawString(int32_t offset, const uint8_t*& bytes, size_t& length);
    bool LockPage(StringPage& page);
    int32_t Insert(const std::string& bytes);
    // Appends to the divided strings; false, logged, when the buffer cannot grow.
    bool AppendDivided(const uint8_t* begin, const uint8_t* end);
    // Copies the bytes into the locked pages from the offset on; false when they run past the
    // last page.
    bool WriteIntoPages(StringPage* first, int32_t offset, const std::string& bytes);
    int32_t StringPagesInit(bool creating);
    void UnlockPages();
    void LoadFixWords(const std::string& source, bool insert);
    std::string Expand(const uint8_t* bytes, size_t length) const;
    std::string Compress(const std::string& text);
    int32_t BuildIndex();
    // Byte-wise comparison of the name at the offset with the bytes.
    int Compare(int32_t offset, const std::string& bytes);

    FileCache* m_pCache; // borrowed
    int32_t m_nFileId = -1;
    int32_t m_nBegin = -1;
    int32_t m_nEnd = -1;
    int32_t m_nSize = 0; // 0 = no section
    int32_t m_nFill = 0;
    uint8_t m_nKind;
    bool m_bHasSection = false;
    std::vector<std::unique_ptr<StringPage>> m_pages;
    bool m_bPagesBuilt = false;
    std::vector<uint8_t> m_divided;
    AccessLock m_lock;
    bool m_bFixWordsLoaded = false;
    std::vector<std::string> m_fixWords;
    std::string m_fixWordSource;
    std::vector<int32_t> m_index; // offsets of all stored names, ordered byte-wise
    bool m_bIndexBuilt = false;
    std::string m_lastInserted;
    int32_t m_nLastOffset = -1;
    int32_t m_nDuplicates = 0;
    int32_t m_nInserted = 0;
    int32_t m_nSavedBytes = 0;
};
