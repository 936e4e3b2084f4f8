/*
 * Looks up postcodes in a tree of fixed-size blocks read through a file cache. Open reads the
 * header section, builds a cursor and lets it read the leftmost path before the file is accepted.
 * Lookup encodes its text in the form of a stored entry, seeks the first entry whose normalised
 * key is not below it and walks on in key order while keys match. The cursor keeps a block and a
 * position for each level, so it can climb back without reading the parent again. ReadBlock checks
 * a block's entries once, and the other methods then follow the length bytes on that strength.
 */
#include "kernel/locating/index/ExtendedPostcodeIndex.h"

#include <string>

#include "common/log/LogClient.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/geoaccess/cache/FileFrame.h"
#include "kernel/geoaccess/tiles/KeyValueData.h"
#include "platform/fs/FileSystem.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";

// Reads the low byte first, whatever the machine's own order; FF FF FF FF gives -1, the mark for
// no child block. The bytes are widened to unsigned before shifting so that the top one cannot
// overflow a signed int.
int32_t Int32At(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8U) |
                                (static_cast<uint32_t>(p[2]) << 16U) |
                                (static_cast<uint32_t>(p[3]) << 24U));
}

void AppendInt32(std::vector<uint8_t>& bytes, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    for (unsigned shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(u >> shift));
    }
}

// The texts of an encoded entry, each ended by its zero byte inside the entry.
std::vector<std::string> TextsOf(const std::vector<uint8_t>& entry) {
    // Empty texts count too: after the fixed part, the bytes A 0 0 B 0 0 0 0 give A, empty, B and
    // three more empty texts. The result is padded to the full number of texts, so callers can
    // index it without looking at its size.
    std::vector<std::string> texts;
    size_t at = kxi::kEntryHead;
    while (texts.size() < static_cast<size_t>(kxi::kTextCount) && at < entry.size()) {
        size_t end = at;
        while (end < entry.size() && entry[end] != 0) {
            ++end;
        }
        texts.emplace_back(reinterpret_cast<const char*>(entry.data() + at), end - at);
        at = end + 1;
    }
    texts.resize(kxi::kTextCount);
    return texts;
}

int32_t Sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

// The key is in lower case without blanks or separators, so with a hyphen as separator AB-12 C and
// ab12c both give ab12c. Blanks go even when the separators do not name them. A text made of
// nothing else gives an empty key.
std::string kxi::NormaliseKey(const Utf8String& text, const std::u16string& separators) {
    Utf8String lower = text;
    lower.MakeLowerUnicode();
    const WideString wide = WideString::FromUtf8(lower);
    std::u16string kept;
    const char16_t* units = wide.CStr();
    for (int32_t i = 0; units != nullptr && i < wide.Length(); ++i) {
        const char16_t c = units[i];
        if (c != u' ' && separators.find(c) == std::u16string::npos) {
            kept.push_back(c);
        }
    }
    if (kept.empty()) {
        return {};
    }
    const Utf8String out(kept.c_str(), static_cast<int32_t>(kept.size()));
    return out.CStr() != nullptr ? std::string(out.CStr()) : std::string();
}

BlockTreeCursor::BlockTreeCursor(FileCache* cache, int32_t fileId, int32_t blockAreaStart,
                                 int32_t blockCount, std::u16string separators, int32_t levels,
                                 int32_t rootBlock)
    : m_pCache(cache), m_nFileId(fileId), m_nBlockAreaStart(blockAreaStart),
      m_nBlockCount(blockCount), m_separators(std::move(separators)), m_nLevels(levels),
      m_nRootBlock(rootBlock) {}

// Only the first damage is logged, and the mark is not taken back here; reads and walks that
// follow see it and stop.
void BlockTreeCursor::Damage(const char* what) {
    if (!m_bDamaged) {
        LogFormat(kChannel, loglevel::Error, "Extended postcode index damaged: %s", what);
    }
    m_bDamaged = true;
}

bool BlockTreeCursor::ReadBlock(int32_t level, int32_t number) {
    if (number < 0 || number >= m_nBlockCount) {
        Damage("block number outside the block area");
        return false;
    }
    Level& target = m_levels[static_cast<size_t>(level)];
    // Worked out in 64 bits and compared with the limit before it is narrowed, so that neither the
    // offset nor the end of the block can overflow the 32-bit file position.
    const int64_t offset = int64_t{m_nBlockAreaStart} + int64_t{number} * kxi::kBlockSize;
    if (offset > INT32_MAX - kxi::kBlockSize ||
        m_pCache->ReadBytes(m_nFileId, target.bytes.data(), static_cast<int32_t>(offset),
                            kxi::kBlockSize) != 0) {
        Damage("block cannot be read");
        return false;
    }
    const int32_t used = Int32At(target.bytes.data() + 4);
    if (used < 0 || used > kxi::kMaxUsedBytes) {
        Damage("used size above 4084 bytes");
        return false;
    }
    // Every entry: its fixed part and six texts inside the entry, the entry inside the used
    // bytes, so walking the block by the length bytes always ends exactly at its used size.
    for (int32_t pos = 0; pos < used;) {
        const uint8_t* entry = target.bytes.data() + kxi::kBlockHead + pos;
        // The length byte is looked at only when a whole minimal entry still fits in the used
        // bytes; otherwise 0 stands in and fails the next test. That test also refuses a zero
        // length, with which this loop and the one in SearchBlock would never end.
        const int32_t length = used - pos < kxi::kMinEntryLength ? 0 : entry[4];
        if (length < kxi::kMinEntryLength || length > used - pos) {
            Damage("entry shorter than its fixed part or past the used bytes");
            return false;
        }
        // Enough zero bytes behind the fixed part mean that TextsOf finds the end of each text
        // inside the entry.
        int32_t zeros = 0;
        for (int32_t i = kxi::kEntryHead; i < length; ++i) {
            zeros += entry[i] == 0 ? 1 : 0;
        }
        if (zeros < kxi::kTextCount) {
            Damage("entry texts run past the entry");
            return false;
        }
        pos += length;
    }
    target.block = number;
    // -1 means before the first entry, the place from which ChildOfCurrent gives the leftmost
    // child and Advance moves to offset 0.
    target.position = -1;
    return true;
}

// Descents in a walk or search go through here, so that depth and cycles are checked in one place.
// With 10 blocks and 16 levels the 27th entry into a block is taken as a cycle.
bool BlockTreeCursor::EnterLevel(int32_t level, int32_t number) {
    if (m_bDamaged) {
        return false;
    }
    if (level >= kxi::kMaxLevels) {
        Damage("tree deeper than 16 levels");
        return false;
    }
    // A tree enters each of its blocks at most once in one walk; more means a cycle.
    if (++m_nEntered > m_nBlockCount + kxi::kMaxLevels) {
        Damage("a block is reached twice");
        return false;
    }
    return ReadBlock(level, number);
}

int32_t BlockTreeCursor::UsedBytes(const Level& level) const {
    return Int32At(level.bytes.data() + 4);
}

// An entry's first four bytes name the block with the keys that follow it; bytes 8 to 11 of the
// block name the one with the keys before its first entry.
int32_t BlockTreeCursor::ChildOfCurrent(const Level& level) const {
    if (level.position < 0) {
        return Int32At(level.bytes.data() + 8);
    }
    return Int32At(level.bytes.data() + kxi::kBlockHead + level.position);
}

void BlockTreeCursor::Advance(Level& level) const {
    if (level.position < 0) {
        level.position = 0;
    } else {
        // Entries differ in length, so the next one is found by adding the length byte of the
        // current one. After the last entry the position equals the used size, which Next takes as
        // the end of the block.
        const auto lengthAt = static_cast<size_t>(level.position) + kxi::kBlockHead + 4;
        level.position += level.bytes[lengthAt];
    }
}

// The position must be on an entry, neither -1 nor at the used size.
void BlockTreeCursor::CopyCurrent(std::vector<uint8_t>& entry) const {
    const Level& level = m_levels[static_cast<size_t>(m_nCurrent)];
    const uint8_t* first = level.bytes.data() + kxi::kBlockHead + level.position;
    entry.assign(first, first + first[4]);
}

// Goes down the leftmost path and stops before its first entry, so the following Next returns the
// smallest key and not the second.
void BlockTreeCursor::SeekFirst() {
    m_nEntered = 0;
    m_nCurrent = 0;
    if (!EnterLevel(0, m_nRootBlock)) {
        return;
    }
    for (int32_t child = Int32At(m_levels[0].bytes.data() + 8); child != -1;) {
        if (!EnterLevel(m_nCurrent + 1, child)) {
            return;
        }
        ++m_nCurrent;
        child = Int32At(m_levels[static_cast<size_t>(m_nCurrent)].bytes.data() + 8);
    }
}

void BlockTreeCursor::SeekEnd() {
    m_nCurrent = 0;
    Level& root = m_levels[0];
    // The root usually still lies in level 0 and is read again only if it does not. Its position
    // at the used size makes each further Next report the end at once.
    if (root.block == m_nRootBlock || ReadBlock(0, m_nRootBlock)) {
        root.position = UsedBytes(root);
    }
}

// Returns entries in key order: first the subtree behind the current entry, then the next entry of
// the block, then the parent's. For a root holding M with a left child A, C and a child X behind
// M, the calls give A, C, M, X. Damage ends the walk with the same value as the end of the tree,
// so a caller has to ask IsDamaged to tell them apart.
int32_t BlockTreeCursor::Next(std::vector<uint8_t>& entry) {
    if (m_bDamaged) {
        return kEndOfTree;
    }
    if (m_levels[static_cast<size_t>(m_nCurrent)].position >=
        UsedBytes(m_levels[static_cast<size_t>(m_nCurrent)])) {
        return kEndOfTree;
    }
    for (int32_t child = ChildOfCurrent(m_levels[static_cast<size_t>(m_nCurrent)]); child != -1;) {
        if (!EnterLevel(m_nCurrent + 1, child)) {
            return kEndOfTree;
        }
        ++m_nCurrent;
        child = Int32At(m_levels[static_cast<size_t>(m_nCurrent)].bytes.data() + 8);
    }
    Advance(m_levels[static_cast<size_t>(m_nCurrent)]);
    // A finished block hands over to its parent, whose position is still on the entry, or before
    // the first one, that led down; advancing it gives the next key. The loop repeats because the
    // parent may be finished as well.
    while (m_levels[static_cast<size_t>(m_nCurrent)].position >=
           UsedBytes(m_levels[static_cast<size_t>(m_nCurrent)])) {
        if (m_nCurrent == 0) {
            SeekEnd();
            return kEndOfTree;
        }
        --m_nCurrent;
        Advance(m_levels[static_cast<size_t>(m_nCurrent)]);
    }
    CopyCurrent(entry);
    return 1;
}

std::string BlockTreeCursor::KeyOf(const std::vector<uint8_t>& entry) const {
    return kxi::NormaliseKey(Utf8String::FromUtf8(TextsOf(entry)[0].c_str()), m_separators);
}

int32_t BlockTreeCursor::Compare(const std::vector<uint8_t>& a,
                                 const std::vector<uint8_t>& b) const {
    // std::string compares its chars as unsigned bytes.
    return Sign(KeyOf(a).compare(KeyOf(b)));
}

// Compares only as far as the shorter key reaches, so 12 and 1234 count as equal either way round,
// and an empty key equals every other.
int32_t BlockTreeCursor::ComparePrefix(const std::vector<uint8_t>& a,
                                       const std::vector<uint8_t>& b) const {
    const std::string ka = KeyOf(a);
    const std::string kb = KeyOf(b);
    const size_t n = std::min(ka.size(), kb.size());
    return Sign(ka.compare(0, n, kb, 0, n));
}

// Stops at the first entry not below the search key but leaves the position on the one before it,
// or at -1 if there is none. For 10, 20, 20, 30 and the key 20 it returns 0 with the position on
// 10, so the descent goes into the child between 10 and the first 20. An empty block gives 1.
int32_t BlockTreeCursor::SearchBlock(const std::vector<uint8_t>& search) {
    Level& level = m_levels[static_cast<size_t>(m_nCurrent)];
    const int32_t used = UsedBytes(level);
    int32_t remembered = -1;
    int32_t result = 1;
    std::vector<uint8_t> entry;
    for (int32_t pos = 0; pos < used;) {
        const uint8_t* first = level.bytes.data() + kxi::kBlockHead + pos;
        entry.assign(first, first + first[4]);
        result = Compare(search, entry);
        if (result <= 0) {
            break;
        }
        remembered = pos;
        pos += first[4];
    }
    level.position = remembered;
    return result;
}

// An equal entry does not end the descent, because more entries with the same key may lie in the
// subtree before it. The deepest match comes first in key order and is therefore the one kept.
bool BlockTreeCursor::SearchTree(const std::vector<uint8_t>& search) {
    bool found = false;
    int32_t foundLevel = -1;
    int32_t level = 0;
    for (int32_t number = m_nRootBlock; number != -1; ++level) {
        if (!EnterLevel(level, number)) {
            return false;
        }
        m_nCurrent = level;
        if (SearchBlock(search) == 0) {
            found = true;
            foundLevel = level;
        }
        number = ChildOfCurrent(m_levels[static_cast<size_t>(level)]);
    }
    if (found) {
        m_nCurrent = foundLevel;
        // SearchBlock left the position one entry short of the match, so one step lands on it.
        Advance(m_levels[static_cast<size_t>(foundLevel)]);
    }
    return found;
}

int32_t BlockTreeCursor::Seek(const std::vector<uint8_t>& searchEntry,
                              std::vector<uint8_t>& entry) {
    if (SearchTree(searchEntry)) {
        CopyCurrent(entry);
        return 1;
    }
    // With no equal key the cursor stands just before the place where it would be, so Next returns
    // the first greater key.
    return m_bDamaged ? kEndOfTree : Next(entry);
}

ExtendedPostcodeIndex::ExtendedPostcodeIndex(FileCache* cache) : m_pCache(cache) {}

ExtendedPostcodeIndex::~ExtendedPostcodeIndex() {
    Close();
}

// Builds the stored layout: no child, length byte, two zero values, the text and the closing
// zeros, of which the first ends the text and the others are empty texts. For the text 12 that
// makes 13 + 2 + 6 = 21 bytes.
std::vector<uint8_t> ExtendedPostcodeIndex::EncodeSearchEntry(const Utf8String& text) {
    const size_t textLength =
        text.CStr() != nullptr ? std::char_traits<char>::length(text.CStr()) : 0;
    // A search entry is only compared by its normalised key, never stored or walked by its
    // length byte; a text longer than any entry (blanks and separators typed around a
    // postcode) still finds the keys it normalises to, with the length byte 0.
    const size_t total = kxi::kEntryHead + textLength + kxi::kTextCount;
    std::vector<uint8_t> entry;
    entry.reserve(total);
    AppendInt32(entry, -1);
    entry.push_back(total <= static_cast<size_t>(kxi::kMaxEntryLength) ? static_cast<uint8_t>(total)
                                                                       : uint8_t{0});
    AppendInt32(entry, 0);
    AppendInt32(entry, 0);
    if (textLength > 0) {
        entry.insert(entry.end(), text.CStr(), text.CStr() + textLength);
    }
    entry.insert(entry.end(), kxi::kTextCount, 0);
    return entry;
}

// An entry too short for its fixed part gives a default result. The two values start at byte 5,
// behind the child number and the length byte.
PostcodeIndexEntry ExtendedPostcodeIndex::DecodeEntry(const std::vector<uint8_t>& entry) {
    PostcodeIndexEntry out;
    if (entry.size() < static_cast<size_t>(kxi::kEntryHead)) {
        return out;
    }
    out.Value1 = Int32At(entry.data() + 5);
    out.Value2 = Int32At(entry.data() + 9);
    const std::vector<std::string> texts = TextsOf(entry);
    Utf8String* targets[] = {&out.Text1, &out.Text2, &out.Text3,
                             &out.Text4, &out.Text5, &out.Text6};
    for (size_t i = 0; i < texts.size(); ++i) {
        *targets[i] = Utf8String::FromUtf8(texts[i].c_str());
    }
    return out;
}

// Reports nothing itself; a caller learns the outcome from IsOpen. Whatever was open before is
// closed first, so a failed call leaves the index closed. Frame and cursor become members only at
// the end, and each refusal after the frame was opened closes it again.
void ExtendedPostcodeIndex::Open(const WideString& path, int32_t /*mode*/) {
    Close();
    if (m_pCache == nullptr || path.IsEmpty() ||
        GetFileAttributesW(path.CStr()) == INVALID_FILE_ATTRIBUTES) {
        return;
    }
    auto frame = std::make_unique<FileFrame>(true, m_pCache);
    if (frame->Open(path) != 0) {
        return;
    }
    const int32_t headerStart = frame->GetSectionOffset(kxi::kHeaderSection);
    const int32_t headerEnd = frame->GetSectionEnd(kxi::kHeaderSection);
    const int32_t blockStart = frame->GetSectionOffset(kxi::kBlockSection);
    const int32_t blockEnd = frame->GetSectionEnd(kxi::kBlockSection);
    bool ok = headerStart >= 0 && headerEnd - headerStart >= kxi::kMinHeaderRegion &&
              blockStart >= 0 && blockEnd >= blockStart;
    KeyValueData header;
    if (ok) {
        std::vector<uint8_t> bytes(static_cast<size_t>(headerEnd - headerStart));
        ok = m_pCache->ReadBytes(frame->GetFileId(), bytes.data(), headerStart,
                                 static_cast<int32_t>(bytes.size())) == 0 &&
             header.Read(bytes.data(), bytes.data() + bytes.size()) == 0;
    }
    const auto readInt = [&header](const char* key, int32_t& value) {
        KeyValuePair pair;
        return header.Find(key, pair) == 0 && pair.GetInt(value) == 0;
    };
    int32_t levels = 0;
    int32_t version = 0;
    int32_t root = 0;
    // Each step runs only if those before it succeeded. All three numbers must be present, and a
    // version above the highest known one is refused.
    ok = ok && readInt("Levels", levels) && readInt("Version", version) &&
         version <= kxi::kMaxVersion && readInt("RootBlock", root);
    if (!ok) {
        frame->Close();
        return;
    }
    // Applies only when the header names no separators; a text found there replaces both
    // characters and is not added to them.
    std::u16string separators = u" -";
    KeyValuePair separatorPair;
    Utf8String separatorText;
    if (header.Find("Separators", separatorPair) == 0 &&
        separatorPair.GetString(separatorText) == 0) {
        const WideString wide = WideString::FromUtf8(separatorText);
        separators.assign(wide.CStr() != nullptr ? wide.CStr() : u"",
                          static_cast<size_t>(wide.Length()));
    }
    auto cursor = std::make_unique<BlockTreeCursor>(m_pCache, frame->GetFileId(), blockStart,
                                                    (blockEnd - blockStart) / kxi::kBlockSize,
                                                    std::move(separators), levels, root);
    // Serves as a trial: it reads the root and the leftmost path, so a file damaged there is
    // refused now. Other blocks are checked when a search reaches them.
    cursor->SeekFirst();
    if (cursor->IsDamaged()) {
        frame->Close();
        return;
    }
    m_pFrame = std::move(frame);
    m_pCursor = std::move(cursor);
}

void ExtendedPostcodeIndex::Close() {
    // The cursor reads by the frame's file id, so it goes before the frame is closed.
    m_pCursor.reset();
    if (m_pFrame) {
        m_pFrame->Close();
        m_pFrame.reset();
    }
}

// Returns true only when the walk stops at a key that is longer than the wanted one and begins
// with it. For the keys 12, 12, 123 and the text 12, an exact search gives two results and true, a
// prefix search three results and false. False therefore does not mean that nothing was found; the
// results tell that.
bool ExtendedPostcodeIndex::Lookup(const Utf8String& text, std::vector<PostcodeIndexEntry>& results,
                                   bool prefix) {
    if (!IsOpen()) {
        return false;
    }
    results.clear();
    const std::vector<uint8_t> search = EncodeSearchEntry(text);
    if (m_pCursor->IsDamaged()) {
        return false;
    }
    m_pCursor->StartWalk();
    std::vector<uint8_t> entry;
    int32_t status = m_pCursor->Seek(search, entry);
    while (status == 1) {
        const int32_t order =
            prefix ? m_pCursor->ComparePrefix(search, entry) : m_pCursor->Compare(search, entry);
        if (order != 0) {
            const std::string key = m_pCursor->KeyOf(entry);
            const std::string wanted = m_pCursor->KeyOf(search);
            return key.compare(0, wanted.size(), wanted) == 0;
        }
        results.push_back(DecodeEntry(entry));
        status = m_pCursor->Next(entry);
    }
    if (m_pCursor->IsDamaged()) {
        // A walk cut short by damage would look like a complete answer, so what it had collected
        // is dropped.
        results.clear();
    }
    return false;
}
