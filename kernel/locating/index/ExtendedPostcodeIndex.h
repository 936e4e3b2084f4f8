#pragma once
// The extended postcode index: an optional B-tree of postcode entries in the ".kxi" file beside
// an address index database, a section container whose section 20 holds key-value header data
// ("Version", "Separators", "Levels", "RootBlock", "ReusableBlocksBegin", "NewBlocksBegin")
// and whose section 23 holds 4096-byte blocks:
//
//   block: int32 own number, int32 used bytes (at most 4084), int32 child before the first
//          entry (-1 in a leaf), then the entries in key order
//   entry: int32 child after the entry (-1 in a leaf), uint8 total length (at most 255),
//          int32 Value1, int32 Value2, six NUL-terminated UTF-8 texts (Text1 is the key)
//
// Inner blocks hold entries too; equal keys may occur more than once. Keys compare after
// normalisation: lower case, every separator character and every blank removed.
//
// Untrusted file: the header must be present with "Version" at most 0x1FFFF, "Levels" and
// "RootBlock", else the index stays closed. While walking, a block number outside section 23, a
// used size above 4084, an entry shorter than its fixed part or running past the used bytes, a
// tree deeper than 16 levels, or a walk that enters more blocks than the file holds marks the
// file damaged: that lookup and every later one find nothing (false, no entries), and the damage
// is logged once. A search text that cannot fit one entry (255 bytes) finds nothing.
//
// The index reads through the map data file cache (borrowed; it must outlive the index). The
// database opens it read-only; nothing here inserts entries. One thread at a time.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/text/Utf8String.h"
#include "common/text/WideString.h"

class FileCache;
class FileFrame;

struct PostcodeIndexEntry {
    int32_t Value1 = 0;
    int32_t Value2 = 0;
    Utf8String Text1; // the key
    Utf8String Text2;
    Utf8String Text3;
    Utf8String Text4;
    Utf8String Text5;
    Utf8String Text6;
};

namespace kxi {
inline constexpr int32_t kHeaderSection = 20;
inline constexpr int32_t kBlockSection = 23;
inline constexpr int32_t kBlockSize = 4096;
inline constexpr int32_t kBlockHead = 12;
inline constexpr int32_t kMaxUsedBytes = kBlockSize - kBlockHead; // 4084
inline constexpr int32_t kEntryHead = 13;
inline constexpr int32_t kTextCount = 6;
inline constexpr int32_t kMinEntryLength = kEntryHead + kTextCount; // six empty texts
inline constexpr int32_t kMaxEntryLength = 255;
inline constexpr int32_t kMaxLevels = 16;
inline constexpr int32_t kMaxVersion = 0x1FFFF;
inline constexpr int32_t kWrittenVersion = 0x10000;
// The header region must hold at least this many bytes.
inline constexpr int32_t kMinHeaderRegion = 3840;
inline constexpr const char* kDefaultSeparators = " -";

// The key as it is compared: lower case, separators and blanks removed, UTF-8.
std::string NormaliseKey(const Utf8String& text, const std::u16string& separators);
} // namespace kxi

// The tree cursor over the blocks of one open file.
class BlockTreeCursor {
public:
    static constexpr int32_t kEndOfTree = -2;

    // The blocks of section 23 of the file cache's file `fileId`; the cache is borrowed.
    BlockTreeCursor(FileCache* cache, int32_t fileId, int32_t blockAreaStart, int32_t blockCount,
                    std::u16string separators, int32_t levels, int32_t rootBlock);

    void SeekFirst();
    // 1 with the first entry whose key is not smaller than the search entry's, or kEndOfTree.
    int32_t Seek(const std::vector<uint8_t>& searchEntry, std::vector<uint8_t>& entry);
    // 1 with the next entry in key order, or kEndOfTree.
    int32_t Next(std::vector<uint8_t>& entry);
    void SeekEnd();

    // -1, 0, 1 for the normalised keys of two encoded entries, byte by byte (unsigned).
    int32_t Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) const;
    // As Compare over the length of the shorter normalised key.
    int32_t ComparePrefix(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) const;
    std::string KeyOf(const std::vector<uint8_t>& entry) const;

    bool IsDamaged() const noexcept { return m_bDamaged; }
    const std::u16string& Separators() const noexcept { return m_separators; }
    // Starts the count of blocks entered by one walk.
    void StartWalk() noexcept { m_nEntered = 0; }

private:
    struct Level {
        int32_t block = -1;
        int32_t position = -1;
        std::array<uint8_t, kxi::kBlockSize> bytes{};
    };

    bool ReadBlock(int32_t level, int32_t number);
    bool EnterLevel(int32_t level, int32_t number);
    int32_t ChildOfCurrent(const Level& level) const;
    int32_t UsedBytes(const Level& level) const;
    void Advance(Level& level) const;
    int32_t SearchBlock(const std::vector<uint8_t>& search);
    bool SearchTree(const std::vector<uint8_t>& search);
    void CopyCurrent(std::vector<uint8_t>& entry) const;
    void Damage(const char* what);

    FileCache* m_pCache; // borrowed
    int32_t m_nFileId;
    int32_t m_nBlockAreaStart;
    int32_t m_nBlockCount;
    std::u16string m_separators;
    int32_t m_nLevels;
    int32_t m_nRootBlock;
    int32_t m_nCurrent = 0;
    int32_t m_nEntered = 0;
    bool m_bDamaged = false;
    std::array<Level, kxi::kMaxLevels> m_levels{};
};

class ExtendedPostcodeIndex {
public:
    // The file cache is borrowed and must outlive the index.
    explicit ExtendedPostcodeIndex(FileCache* cache);
    ~ExtendedPostcodeIndex();
    ExtendedPostcodeIndex(const ExtendedPostcodeIndex&) = delete;
    ExtendedPostcodeIndex& operator=(const ExtendedPostcodeIndex&) = delete;

    // Opens the file when it exists and its header and root block can be read; otherwise the
    // index stays closed. A file still open is closed first. Mode 1 is read-only, the only
    // mode the database uses.
    void Open(const WideString& path, int32_t mode);
    bool IsOpen() const noexcept { return m_pCursor != nullptr; }
    // Clears `results` and appends the entries whose key equals the text (starts with it when
    // prefix), in key order. True when the walk stopped at an entry whose normalised key begins
    // with the normalised text. Closed: false, results untouched.
    bool Lookup(const Utf8String& text, std::vector<PostcodeIndexEntry>& results, bool prefix);
    void Close();

    // The cursor of the open file (borrowed; null while closed).
    BlockTreeCursor* Cursor() const noexcept { return m_pCursor.get(); }

    // The search entry of a text: child -1, length, two zero values, the text and five empty
    // texts; the length byte is 0 when the whole is longer than an entry can be.
    static std::vector<uint8_t> EncodeSearchEntry(const Utf8String& text);
    static PostcodeIndexEntry DecodeEntry(const std::vector<uint8_t>& entry);

private:
    FileCache* m_pCache; // borrowed
    std::unique_ptr<FileFrame> m_pFrame;
    std::unique_ptr<BlockTreeCursor> m_pCursor;
};
