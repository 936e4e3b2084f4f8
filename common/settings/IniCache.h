#pragma once
// IniCache: reads a whole ini file once into memory and answers reads of its keys from there
// until another file is asked for, so an object with many settings opens its file once.
//
// Parsing: the file is "ANSI" text (UTF-8 when valid, else code page 1252); "\r\n" ends a line
// like "\n". Each line is trimmed of spaces (tabs stay). A line starting with "#", ";" or "/"
// is a comment. "[" starts a section: its name runs to the first "]" (the empty name without
// one), upper-cased, inner blanks kept. Other lines with "=" are keys: the entry is section,
// "/" and the text before the first "=", trimmed and upper-cased, and its value is the trimmed
// text after it. The first line of an entry wins; later ones are ignored. Lines before the
// first section belong to the empty section name.
//
// Reads name the file each time. The cache never looks at the disk again for a path it holds;
// Clear forgets it. A path that cannot be read leaves the previous content in place and makes
// every read of that path give its default (false for Lookup and ReadString), retrying the
// file on each read.
//
// Threads: an IniCache belongs to one object and is used on that object's thread; no lock.

#include "common/bstr/ExtBSTR.h"

#include <map>
#include <string>

class IniCache {
public:
    IniCache() = default;
    ~IniCache() = default;
    IniCache(const IniCache&) = delete;
    IniCache& operator=(const IniCache&) = delete;

    // True when path is the cached path (compared exactly) or the file was read now; false for
    // an empty path or a file that cannot be opened.
    bool Load(const ExtBSTR& path);
    // After a Load that answered false: the errno of a file that is there and cannot be read
    // (EMFILE, EACCES, ...); 0 for a missing file or an empty path, and after a Load that read.
    int LoadError() const { return m_loadError; }
    // The value of section/key (compared upper-cased) in the file at path.
    bool Lookup(const ExtBSTR& path, const ExtBSTR& section, const ExtBSTR& key, ExtBSTR& value);
    // The leading decimal number of the value (0 for an empty or non-numeric value); the default
    // when the key is absent.
    int32_t ReadInt(const ExtBSTR& path, const ExtBSTR& section, const ExtBSTR& key,
                    int32_t defaultValue);
    // The leading decimal number with "." as separator, whatever the locale.
    double ReadDouble(const ExtBSTR& path, const ExtBSTR& section, const ExtBSTR& key,
                      double defaultValue);
    // True for "1" and "TRUE" in any case; any other present value is false.
    bool ReadBool(const ExtBSTR& path, const ExtBSTR& section, const ExtBSTR& key,
                  bool defaultValue);
    // True and the value when present; false and value unchanged when absent.
    bool ReadString(const ExtBSTR& path, const ExtBSTR& section, const ExtBSTR& key,
                    ExtBSTR& value);
    // Forgets the content and the path; the next read parses the file again.
    void Clear();

private:
    ExtBSTR m_path;
    std::map<std::u16string, ExtBSTR> m_entries;
    int m_loadError = 0;
};
