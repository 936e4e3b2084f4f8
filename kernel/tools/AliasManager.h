#pragma once
// The alias manager: an ordered list of alias files, each read whole when inserted, whose
// pairs "pattern=replacement" rewrite free texts before they are searched.
//
// Alias file: narrow text (UTF-8 when valid, else code page 1252), lines ending in LF or
// CR LF, of any length. A long line is taken whole and the lines after it are read too: a
// reader that cut it at a line buffer's 511 characters and stopped there would lose the
// pattern's end and every later alias of the file. Each line is trimmed of spaces; empty lines,
// lines starting with ";" and lines without "=" are skipped. The pattern is the text before the
// first "=", the replacement the text up to a second "=" (both trimmed; an empty replacement
// deletes).
//
// Pattern marks: a leading "<" anchors at the text's start, then a trailing ">" at its end,
// then a leading "*" frees the start and a trailing "*" the end from the word-boundary test.
// What remains is compared exactly (case-sensitive); an empty search text never matches.
// Word separators: space, "-", "/", "+".
//
// Errors: see interfaces/kernel/KernelToolInterfaces.h; every failure goes through the
// kernel's reporting (kernel/layers/KernelError.h). Threads: one at a time, no lock.

#include "common/bstr/ExtBSTR.h"
#include "interfaces/kernel/KernelToolInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/ErrorInfo.h"

#include <string>
#include <vector>

namespace kernel {

// One pair of an alias file with its marks taken apart.
class AliasPair {
public:
    // pattern as written (marks included, trimmed); replacement null to delete.
    AliasPair(const ExtBSTR& pattern, const ExtBSTR& replacement);

    // True when an occurrence of the search text qualifies in text.
    bool Matches(const std::u16string& text) const;
    // Replaces every qualifying occurrence, left to right, judging each on the text as
    // rewritten so far.
    void ReplaceIn(std::u16string& text) const;

private:
    // Whether an occurrence qualifies between the unit before it and the unit after it (null
    // at the text's start or end).
    bool Qualifies(const char16_t* before, const char16_t* after) const;

    std::u16string m_search;
    std::u16string m_replacement;
    bool m_anchorStart = false;
    bool m_anchorEnd = false;
    bool m_freeStart = false;
    bool m_freeEnd = false;
};

// The pairs of one file, read from its bytes as described above.
std::vector<AliasPair> ParseAliasFile(const std::string& bytes);

class CAliasManager final : public ComObject<CAliasManager, IAliasManager, ISupportErrorInfo> {
public:
    HRESULT get_CountFiles(LONG* count) noexcept override;
    HRESULT InsertFile(LONG position, BSTR fileName) noexcept override;
    HRESULT GetFile(LONG position, BSTR* fileName) noexcept override;
    HRESULT RemoveFile(LONG position) noexcept override;
    HRESULT Apply(BSTR* text) noexcept override;

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) noexcept override;

    // The text as the files rewrite it.
    std::u16string Rewrite(const std::u16string& text) const;

private:
    struct FileEntry {
        ExtBSTR name;
        std::vector<AliasPair> pairs;
    };

    // Throws 0x80070585 unless 0 <= position < count.
    size_t CheckedPosition(LONG position) const;

    std::vector<FileEntry> m_files;
};

} // namespace kernel
