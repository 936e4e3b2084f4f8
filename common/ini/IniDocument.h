#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/text/AnsiString.h"
#include "common/text/WideString.h"

// An ini-style file held in memory: an ordered list of sections, each with an ordered list of
// keys, values and comments, with typed reads and writes. Section and key names compare
// without regard to the case of ASCII letters; keys and values are trimmed; a later duplicate
// key replaces the earlier value and comment; a comment (consecutive lines starting with "#"
// or ";", joined by "\r\n") belongs to the section line or stored key line after it.
//
// File text is taken as UTF-8 when the file has a UTF-8 byte-order mark or is valid UTF-8 as
// a whole, and as single-byte (code page 1252) text otherwise; texts are held as AnsiString.
//
// Failures: Load returns false when the file cannot be opened and leaves the document as it
// was; getters report an absent or empty value through their result and the default;
// setters return false for a refused write. Only the allocator throws (std::bad_alloc).
// Pointers to records stay valid as long as the document: records are never removed (their
// names are not to be changed through them). Finding a section or key takes constant time, so
// a load and its reads take time linear in the text.
// Threads: none of its own; the owner confines a document to one thread or locks around it.
class IniDocument {
public:
    struct KeyRecord {
        AnsiString m_key;
        AnsiString m_value;
        AnsiString m_comment;
    };
    struct SectionRecord {
        AnsiString m_name; // empty for the unnamed section at the start of a file
        AnsiString m_comment;
        std::deque<KeyRecord> m_keys;
    };

    // Flag bits: a write to a missing section creates it; a write of a missing key creates it.
    static constexpr int32_t kCreateSections = 2;
    static constexpr int32_t kCreateKeys = 4;

    IniDocument();
    explicit IniDocument(const WideString& path);
    virtual ~IniDocument();
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

    // Merges the file into the document: existing sections are continued and existing keys
    // take the file's values. Remembers the path also when the file cannot be opened.
    bool Load(const WideString& path);
    // Merges an ini text held in memory the same way; lines end at a carriage return, a line
    // feed or both.
    void LoadText(const AnsiString& text) { LoadText(text.CStr()); }
    // The same for a text up to its first zero (null loads nothing), without a copy of it.
    void LoadText(const char* text);

    // The first section or key of that name; null when there is none.
    SectionRecord* FindSection(const AnsiString& name);
    const SectionRecord* FindSection(const AnsiString& name) const;
    KeyRecord* FindKey(const AnsiString& key, const AnsiString& section);
    const KeyRecord* FindKey(const AnsiString& key, const AnsiString& section) const;
    // The section named by a text (up to its first zero), without building a string for it.
    const SectionRecord* FindSectionNamed(std::string_view name) const;
    // The key of a section found before (a name up to its first zero, as above).
    const KeyRecord* FindKey(std::string_view key, const SectionRecord& section) const;
    // The key of the section, both named by texts (up to their first zero); null when there is
    // none. Looks up as FindKey does without building a string for either name.
    const KeyRecord* FindEntry(std::string_view key, std::string_view section) const;

    // The typed reads of GetDouble, GetLong and GetBool on a key found before (null for an
    // absent key), with their results.
    static bool ReadDouble(const KeyRecord* entry, double& value, double defaultValue);
    static bool ReadLong(const KeyRecord* entry, int32_t& value, int32_t defaultValue);
    static bool ReadBool(const KeyRecord* entry, bool& value, bool defaultValue);

    // The value when the key exists and its value is not empty; otherwise the default.
    AnsiString GetString(const AnsiString& key, const AnsiString& section,
                         const AnsiString& defaultValue) const;
    AnsiString GetValue(const AnsiString& key, const AnsiString& section,
                        const AnsiString& defaultValue) const {
        return GetString(key, section, defaultValue);
    }
    // Absent or empty value: value = default, false. Otherwise true with the number of the
    // text ("," or "." separator; 0 when it is none).
    bool GetDouble(double& value, const AnsiString& key, const AnsiString& section,
                   double defaultValue) const;
    // Absent or empty value: value = default, false. Otherwise true with the decimal number
    // at the start of the text (0 when there is none; clamped to the 32-bit range).
    bool GetLong(int32_t& value, const AnsiString& key, const AnsiString& section,
                 int32_t defaultValue) const;
    int32_t GetLongValue(const AnsiString& key, const AnsiString& section,
                         int32_t defaultValue) const;
    // value = default; then "1", "true", "yes", "on" give true and "0", "false", "no", "off"
    // false (the words without regard to case); other texts keep the default. True when the
    // value was present and not empty, recognised or not.
    bool GetBool(bool& value, const AnsiString& key, const AnsiString& section,
                 bool defaultValue) const;

    // Appends a section (name trimmed) with the comment; false when one of that name exists.
    bool AddSection(const AnsiString& name, const AnsiString& comment);
    // Stores the trimmed value and the comment under the trimmed key. A missing section is
    // created when kCreateSections is set (false otherwise); an existing key takes the value
    // and comment, also an empty value; a new key needs a value that is not empty and
    // kCreateKeys.
    bool SetString(const AnsiString& key, const AnsiString& value, const AnsiString& comment,
                   const AnsiString& section);
    bool SetDouble(const AnsiString& key, double value, const AnsiString& comment,
                   const AnsiString& section); // "%f"
    bool SetLong(const AnsiString& key, int32_t value, const AnsiString& comment,
                 const AnsiString& section); // "%d"
    bool SetBool(const AnsiString& key, bool value, const AnsiString& comment,
                 const AnsiString& section); // "true" or "false"

    int32_t GetFlags() const noexcept { return m_flags; }
    void SetFlags(int32_t flags) noexcept { m_flags = flags; }
    // Set by every successful AddSection and SetString, loads included; never cleared.
    bool IsModified() const noexcept { return m_modified; }
    // The file last given to Load.
    const WideString& GetPath() const noexcept { return m_path; }
    // In file or creation order; the unnamed section comes first.
    const std::deque<SectionRecord>& GetSections() const noexcept { return m_sections; }

private:
    // What one load carries from line to line: the section that its key lines go to, the
    // comment waiting for its line, the recent value texts.
    class LoadState;
    // One line of the text, already decoded into single bytes.
    // The section a line belongs to is found at its section line, once.
    void ParseLine(std::string_view line, LoadState& state);
    // The key line of a load (key and value trimmed, neither empty): SetString into the
    // section of the state, with its comment.
    void StoreLoadedKey(LoadState& state, std::string_view key, std::string_view value);
    // SetString into a section found before, with the key and value trimmed.
    bool StoreKey(SectionRecord& record, const AnsiString& key, const AnsiString& value,
                  const AnsiString& comment);
    // The raw lines of a file or text (each up to its first zero); utf8 decides how their
    // bytes are read.
    void ParseLines(const std::vector<std::string_view>& lines, bool utf8);

    // The lookup key of a name: its ASCII letters in lower case, up to its first zero.
    static std::string Folded(const AnsiString& name);
    static void AppendFolded(std::string& out, const AnsiString& name);
    static void AppendFolded(std::string& out, std::string_view name);
    // The thread's lookup buffer, emptied.
    static std::string& LookupKey();

    int32_t m_flags = kCreateSections | kCreateKeys;
    std::deque<SectionRecord> m_sections;
    // The first section of each folded name, and the key of each folded section name, a zero
    // and the folded key name; both point into m_sections, whose records never move.
    std::unordered_map<std::string, SectionRecord*> m_sectionIndex;
    // Open addressing over the index keys, so that a key costs no allocation of its own: a
    // document holds thousands of them, its sections a handful.
    class KeyIndex {
    public:
        KeyRecord* Find(std::string_view key) const noexcept;
        // A key that is not in the index yet, with a text that lives as long as the index.
        void Insert(std::string_view key, KeyRecord* record);
        // Room for count keys in all without growing again.
        void Reserve(size_t count);
        size_t Size() const noexcept { return m_used; }

    private:
        struct Slot {
            size_t hash = 0;
            std::string_view key;
            KeyRecord* record = nullptr; // null for a free slot
        };
        // The first free slot of the hash's probe sequence; the table has one.
        Slot& FreeSlot(size_t hash) noexcept;

        std::vector<Slot> m_slots; // a power of two of them, at most three quarters used
        size_t m_used = 0;
    };
    KeyIndex m_keyIndex;
    // The texts of the m_keyIndex keys, in blocks that never move: a key costs no allocation
    // of its own.
    std::string_view KeepIndexKey(std::string_view key);
    std::vector<std::unique_ptr<char[]>> m_indexKeyBlocks;
    char* m_indexKeyFree = nullptr;
    size_t m_indexKeyLeft = 0;
    WideString m_path;
    bool m_modified = false;
};
