#pragma once
// ExtPath: an ExtBSTR that holds a file path. It splits the path into drive, directory, file
// name and extension, joins parts, and reads and writes ini-style profile files.
//
// Paths keep "\" as their separator inside the system: NormalizeSlashes turns every "/" into
// "\", so a Linux absolute path "/srv/maps" becomes "\srv\maps"; the file functions of the
// platform turn "\" back into "/" when they touch the file system, where a leading separator
// makes a path absolute. The split parts are sized strings and hold whole parts of any
// length. They are meaningful only after Split; every operation that reads them splits first.
//
// Failures as ExtBSTR: a text that cannot be allocated throws std::bad_alloc.
// Threads: an instance belongs to one thread at a time. The module folder is set once at
// module start-up and only read afterwards.

#include "common/bstr/ExtBSTR.h"

#include <string>

class ExtPath : public ExtBSTR {
public:
    ExtPath() noexcept = default;
    ExtPath(const OLECHAR* text) : ExtBSTR(text) {}
    ExtPath(const ExtBSTR& text) : ExtBSTR(text) {}
    ExtPath(const ExtPath& other) = default;
    ExtPath(ExtPath&& other) noexcept = default;
    ~ExtPath() override = default;

    // The text as ExtBSTR assignment copies it, and the four parts.
    ExtPath& operator=(const ExtPath& other);
    ExtPath& operator=(ExtPath&& other) noexcept = default;
    using ExtBSTR::operator=;

    // Fills the parts by the platform's path-splitting rule: drive = a letter and ":" at the
    // start; directory = everything up to and including the last "\" or "/"; file name = the
    // rest up to its last "."; extension = from that "." on. An empty text empties them.
    void Split();

    // Every "/" becomes "\", then blanks are trimmed at both ends.
    void NormalizeSlashes();
    // NormalizeSlashes, then "\" appended unless the text ends with one ("" becomes "\").
    void AddTrailingBackslash();
    // Nothing for an empty text; otherwise NormalizeSlashes and one final "\" is dropped.
    void RemoveTrailingBackslash();
    // Joins part with exactly one "\": an empty path becomes a copy of part; otherwise the
    // path is normalised, and a part starting with "\" follows RemoveTrailingBackslash, any
    // other part AddTrailingBackslash. The part itself is appended unchanged; an empty part
    // only normalises. The split parts are not refreshed.
    ExtPath& Append(const ExtPath& part);

    // The file name part, followed by the extension part when withExtension is set.
    ExtPath GetFileName(bool withExtension) const;
    // Drive and directory parts (ending with the separator when there is a directory),
    // normalised.
    ExtPath GetDirectory() const;
    // The extension part with its leading "." (empty when the file name has none).
    ExtPath GetExtension() const;

    // The kernel module's folder, ending with "\", as the module start-up set it; empty
    // before.
    static ExtPath GetModuleDirectory();
    static void SetModuleDirectory(const ExtPath& folder);
    // The host program's folder (ending with "\") and the map data root folder (no trailing
    // "\"), as the module start-up (common/module/ModuleGlobals.h) fixed them; reading one
    // before any start-up runs the start-up.
    static ExtPath GetProcessDirectory();
    static ExtPath GetRootDirectory();

    // Both copied, normalised, stripped of one trailing "\" and upper-cased (a to z), then
    // compared unit by unit.
    static bool EqualsNoCase(const ExtPath& first, const ExtPath& second);

    // Writes value under key in section of the ini file at this path; nothing for an empty
    // path. A null section, key or value is written as the empty text, so a null value writes
    // an empty entry and never deletes the key.
    void WriteProfileString(const ExtBSTR& section, const ExtBSTR& key, const ExtBSTR& value) const;
    void WriteProfileLong(const ExtBSTR& section, const ExtBSTR& key, int32_t value) const;
    // The value (at most 999 units), or the default when the file, section or key is missing;
    // a copy of the default for an empty path.
    ExtBSTR ReadProfileString(const ExtBSTR& section, const ExtBSTR& key,
                              const ExtBSTR& defaultValue) const;
    int32_t ReadProfileLong(const ExtBSTR& section, const ExtBSTR& key, int32_t defaultValue) const;
    double ReadProfileDouble(const ExtBSTR& section, const ExtBSTR& key, double defaultValue) const;

private:
    // Split, made callable on a const path: the parts are a cache of the text.
    void SplitParts() const;

    mutable std::u16string m_drive;
    mutable std::u16string m_directory;
    mutable std::u16string m_fileName;
    mutable std::u16string m_extension;
};
