/*
 * Turns alias files into ordered search and replacement pairs and runs texts through them.
 * InsertFile does the reading and parsing, so Apply and Rewrite work from the stored pairs alone
 * and later changes on disk have no effect. Rewrite feeds the text through the files in list
 * order, each file starting from the result of the one before. Positions index m_files directly,
 * so an insert or a removal shifts the files behind it. Methods whose work can throw run it inside
 * KernelGuarded, which is why the helpers may throw result codes.
 */
#include "kernel/tools/AliasManager.h"

#include "common/text/TextConversion.h"
#include "kernel/layers/KernelError.h"
#include "platform/base/WholeFile.h"
#include "platform/com/Bstr.h"
#include "platform/fs/NativePath.h"

#include <cerrno>
#include <memory>
#include <string_view>
#include <utility>

namespace kernel {

namespace {

// The platform's invalid-index error (1413) as a result code.
constexpr HRESULT kInvalidIndex = HRESULT_FROM_WIN32(1413);
// The one position that adds at the end: InsertFile refuses a position equal to the count, so an
// empty list can only be filled through this value.
constexpr LONG kAppend = -1;

bool IsSeparator(char16_t c) {
    return c == u' ' || c == u'-' || c == u'/' || c == u'+';
}

// A null BSTR stands for an empty string, and the explicit length keeps the text from being cut at
// an embedded zero.
std::u16string ToText(const ExtBSTR& text) {
    return text.Get() == nullptr ? std::u16string()
                                 : std::u16string(text.Get(), static_cast<size_t>(text.Length()));
}

// One line of an alias file in wide text: UTF-8 when it is valid, else code page 1252.
ExtBSTR WidenLine(const std::string& line) {
    // The encoding is judged line by line, so one line that is not valid UTF-8 does not change how
    // the rest of the file is decoded.
    if (IsLegalUtf8(line.c_str(), static_cast<int>(line.size()))) {
        return ExtBSTR(line.c_str());
    }
    const std::unique_ptr<char16_t[]> wide = Latin1ToUtf16Alloc(line.c_str());
    return ExtBSTR(wide.get());
}

// The platform error for a file that cannot be read, as a result code.
HRESULT ReadFailure(const platform::base::WholeFile& file) {
    // The status is looked at before the error number: a missing file gets its own code whatever
    // errno value was recorded.
    if (file.status == platform::base::WholeFile::Status::Missing) {
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    switch (file.error) {
    case EACCES:
    case EPERM:
    case EISDIR:
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    case ENOMEM:
        return E_OUTOFMEMORY;
    default:
        return HRESULT_FROM_WIN32(ERROR_READ_FAULT);
    }
}

} // namespace

AliasPair::AliasPair(const ExtBSTR& pattern, const ExtBSTR& replacement)
    : m_search(ToText(pattern)), m_replacement(ToText(replacement)) {
    // The order of the four steps decides what counts as a mark. "<*abc*>" loses "<", ">", then
    // both stars and leaves "abc" with all flags set, whereas "*<abc" loses only the star and
    // searches for a literal "<abc". Each step tests for empty again because the step before may
    // have removed the last character.
    if (!m_search.empty() && m_search.front() == u'<') {
        m_anchorStart = true;
        m_search.erase(0, 1);
    }
    if (!m_search.empty() && m_search.back() == u'>') {
        m_anchorEnd = true;
        m_search.pop_back();
    }
    if (!m_search.empty() && m_search.front() == u'*') {
        m_freeStart = true;
        m_search.erase(0, 1);
    }
    if (!m_search.empty() && m_search.back() == u'*') {
        m_freeEnd = true;
        m_search.pop_back();
    }
}

// m_search must not be empty, since its first and last units are read; both callers return early
// in that case. A separator at the edge of the search text is itself a boundary. In "Hauptstr 5"
// the pattern "str" fails because "p" precedes it, while "*str" passes: its start is free and a
// space follows.
bool AliasPair::Qualifies(const char16_t* before, const char16_t* after) const {
    const bool startBoundary =
        before == nullptr || IsSeparator(*before) || IsSeparator(m_search.front());
    const bool endBoundary =
        after == nullptr || IsSeparator(*after) || IsSeparator(m_search.back());
    return (startBoundary || m_freeStart) && (endBoundary || m_freeEnd) &&
           (!m_anchorStart || before == nullptr) && (!m_anchorEnd || after == nullptr);
}

bool AliasPair::Matches(const std::u16string& text) const {
    if (m_search.empty()) {
        return false;
    }
    // The search resumes behind the whole occurrence, so overlapping ones are not tried. ReplaceIn
    // steps the same way, which keeps both looking at the same places.
    for (size_t at = text.find(m_search); at != std::u16string::npos;
         at = text.find(m_search, at + m_search.size())) {
        const size_t end = at + m_search.size();
        if (Qualifies(at == 0 ? nullptr : &text[at - 1],
                      end == text.size() ? nullptr : &text[end])) {
            return true;
        }
    }
    return false;
}

void AliasPair::ReplaceIn(std::u16string& text) const {
    if (m_search.empty()) {
        return;
    }
    // The rewritten text is built in one pass: replacing in place moved the rest of the text
    // for every occurrence, quadratic in a long text of short patterns. Occurrences are the
    // same (the search goes on after each one, replaced or not, so the text that follows an
    // occurrence is still the original), and each is judged on the text as rewritten so far:
    // the unit before it is the last one written.
    std::u16string rewritten;
    // Everything in text before this index has been written to rewritten or replaced there.
    size_t copied = 0;
    bool replaced = false;
    for (size_t at = text.find(m_search); at != std::u16string::npos;) {
        const size_t end = at + m_search.size();
        // The gap must be written before the test, because Qualifies takes the last written unit
        // as the one before the occurrence. With "<a-" deleting, "a-a-b" becomes "b": after the
        // first deletion nothing is written yet, so the second "a-" stands at the start as well.
        rewritten.append(text, copied, at - copied);
        // An occurrence that does not qualify stays uncopied here and goes out with the next gap
        // or the tail.
        copied = at;
        if (Qualifies(rewritten.empty() ? nullptr : &rewritten.back(),
                      end == text.size() ? nullptr : &text[end])) {
            rewritten.append(m_replacement);
            copied = end;
            replaced = true;
        }
        at = text.find(m_search, end);
    }
    if (replaced) {
        rewritten.append(text, copied, std::u16string::npos);
        text = std::move(rewritten);
    }
}

std::vector<AliasPair> ParseAliasFile(const std::string& bytes) {
    std::vector<AliasPair> pairs;
    size_t begin = 0;
    while (begin < bytes.size()) {
        size_t end = bytes.find('\n', begin);
        // Fixed before end is moved back, so that dropping a CR does not shift the start of the
        // next line. A last line without LF runs to the end of the bytes.
        const size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos) {
            end = bytes.size();
        }
        if (end > begin && bytes[end - 1] == '\r') {
            --end;
        }
        ExtBSTR line = WidenLine(bytes.substr(begin, end - begin));
        // Has to advance before the skip below, or a skipped line would be read for ever.
        begin = next;
        // Trimming comes before the tests, so an indented ";" also marks a comment and a line of
        // spaces counts as empty.
        line.Trim();
        if (line.Length() == 0 || line.CharAt(0) == u';' || line.FindChar(u'=') < 0) {
            continue;
        }
        pairs.emplace_back(line.Field(0, u'='), line.Field(1, u'='));
    }
    return pairs;
}

// Reports a bad position by throwing, so it must be called inside KernelGuarded. With an empty
// list no position passes.
size_t CAliasManager::CheckedPosition(LONG position) const {
    if (position < 0 || static_cast<size_t>(position) >= m_files.size()) {
        ThrowResultCode(kInvalidIndex);
    }
    return static_cast<size_t>(position);
}

HRESULT CAliasManager::get_CountFiles(LONG* count) noexcept {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = static_cast<LONG>(m_files.size());
    return S_OK;
}

HRESULT CAliasManager::InsertFile(LONG position, BSTR fileName) noexcept {
    return KernelGuarded(IID_IAliasManager, [&] {
        // With two files, 0, 1 and -1 are accepted and 2 is refused.
        if (position != kAppend &&
            (position < 0 || static_cast<size_t>(position) >= m_files.size())) {
            ThrowResultCode(kInvalidIndex);
        }
        const std::u16string_view name(fileName != nullptr ? fileName : u"",
                                       fileName != nullptr ? SysStringLen(fileName) : 0);
        const platform::base::WholeFile file =
            platform::base::ReadWholeFile(platform::fs::NativePath(name));
        // An empty name is reported as a missing file, whatever the read attempt returned.
        if (name.empty() || file.status != platform::base::WholeFile::Status::Read) {
            ThrowResultCode(name.empty() ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
                                         : ReadFailure(file));
        }
        // The entry is complete before the list is touched, so a failed read or parse leaves the
        // list as it was.
        FileEntry entry{ExtBSTR(fileName), ParseAliasFile(file.bytes)};
        const auto where = position == kAppend ? m_files.end() : m_files.begin() + position;
        m_files.insert(where, std::move(entry));
        return S_OK;
    });
}

HRESULT CAliasManager::GetFile(LONG position, BSTR* fileName) noexcept {
    if (fileName == nullptr) {
        return E_POINTER;
    }
    *fileName = nullptr;
    return KernelGuarded(IID_IAliasManager, [&] {
        const ExtBSTR& name = m_files[CheckedPosition(position)].name;
        BSTR copy = SysAllocStringLen(name.Get(), static_cast<UINT>(name.Length()));
        // A null copy means lack of memory only if there was a name to copy. The caller owns the
        // returned string.
        if (copy == nullptr && name.Get() != nullptr) {
            throw std::bad_alloc();
        }
        *fileName = copy;
        return S_OK;
    });
}

HRESULT CAliasManager::RemoveFile(LONG position) noexcept {
    return KernelGuarded(IID_IAliasManager, [&] {
        m_files.erase(m_files.begin() + static_cast<std::ptrdiff_t>(CheckedPosition(position)));
        return S_OK;
    });
}

std::u16string CAliasManager::Rewrite(const std::u16string& text) const {
    std::u16string current = text;
    for (const FileEntry& file : m_files) {
        // The snapshot decides which pairs of this file run, while replacements work on current.
        // With A=B and B=C in one file, "A" becomes "B" and stays so, since "B" was not in the
        // snapshot; "A B" matches both pairs and ends as "C C". A B=C in a later file would act on
        // the first result too.
        const std::u16string snapshot = current;
        for (const AliasPair& pair : file.pairs) {
            if (pair.Matches(snapshot)) {
                pair.ReplaceIn(current);
            }
        }
    }
    return current;
}

HRESULT CAliasManager::Apply(BSTR* text) noexcept {
    if (text == nullptr) {
        return E_POINTER;
    }
    return KernelGuarded(IID_IAliasManager, [&] {
        const std::u16string given(*text != nullptr ? *text : u"",
                                   *text != nullptr ? SysStringLen(*text) : 0);
        const std::u16string rewritten = Rewrite(given);
        // Allocated before the old string is freed, so a failure leaves the caller's text intact.
        // A null text is treated as empty and comes back as an allocated empty string.
        BSTR result = SysAllocStringLen(rewritten.data(), static_cast<UINT>(rewritten.size()));
        if (result == nullptr) {
            throw std::bad_alloc();
        }
        // The caller handed its text over with the [in, out] argument; the rewritten one is its.
        SysFreeString(*text);
        *text = result;
        return S_OK;
    });
}

HRESULT CAliasManager::InterfaceSupportsErrorInfo(REFIID riid) noexcept {
    return riid == IID_IAliasManager ? S_OK : S_FALSE;
}

} // namespace kernel
