#include "common/bstr/ExtPath.h"

#include "platform/profile/ProfileStrings.h"

#include <array>
#include <string_view>

namespace {

constexpr OLECHAR kBackslash = u'\\';
constexpr DWORD kProfileBufferUnits = 1000;

const OLECHAR* OrEmpty(const ExtBSTR& text) {
    return text.Get() == nullptr ? u"" : text.Get();
}

ExtPath& ModuleDirectory() {
    static ExtPath folder;
    return folder;
}

} // namespace

ExtPath& ExtPath::operator=(const ExtPath& other) {
    if (this != &other) {
        ExtBSTR::operator=(other);
        m_drive = other.m_drive;
        m_directory = other.m_directory;
        m_fileName = other.m_fileName;
        m_extension = other.m_extension;
    }
    return *this;
}

void ExtPath::Split() {
    SplitParts();
}

void ExtPath::SplitParts() const {
    m_drive.clear();
    m_directory.clear();
    m_fileName.clear();
    m_extension.clear();
    const BSTR text = Get();
    if (text == nullptr || Length() == 0) {
        return;
    }
    // Up to the first zero, as a C string of the platform would be read.
    std::u16string_view rest(text);
    if (rest.size() >= 2 && rest[1] == u':' &&
        ((rest[0] >= u'A' && rest[0] <= u'Z') || (rest[0] >= u'a' && rest[0] <= u'z'))) {
        m_drive = rest.substr(0, 2);
        rest.remove_prefix(2);
    }
    const size_t lastSeparator = rest.find_last_of(u"\\/");
    if (lastSeparator != std::u16string_view::npos) {
        m_directory = rest.substr(0, lastSeparator + 1);
        rest.remove_prefix(lastSeparator + 1);
    }
    const size_t dot = rest.rfind(u'.');
    if (dot != std::u16string_view::npos) {
        m_extension = rest.substr(dot);
        rest = rest.substr(0, dot);
    }
    m_fileName = rest;
}

void ExtPath::NormalizeSlashes() {
    Replace(ExtBSTR(u"/"), ExtBSTR(u"\\"));
    Trim();
}

void ExtPath::AddTrailingBackslash() {
    NormalizeSlashes();
    if (CharAtChecked(Length() - 1) != kBackslash) {
        ExtBSTR::Append(ExtBSTR(u"\\"));
    }
}

void ExtPath::RemoveTrailingBackslash() {
    if (Length() == 0) {
        return;
    }
    NormalizeSlashes();
    if (CharAtChecked(Length() - 1) == kBackslash) {
        KeepLeft(Length() - 1);
    }
}

ExtPath& ExtPath::Append(const ExtPath& part) {
    if (Length() == 0) {
        *this = part;
        return *this;
    }
    NormalizeSlashes();
    if (part.Length() == 0) {
        return *this;
    }
    if (part.CharAt(0) == kBackslash) {
        RemoveTrailingBackslash();
    } else {
        AddTrailingBackslash();
    }
    ExtBSTR::Append(part);
    return *this;
}

ExtPath ExtPath::GetFileName(bool withExtension) const {
    SplitParts();
    std::u16string name = m_fileName;
    if (withExtension) {
        name += m_extension;
    }
    return ExtPath(name.c_str());
}

ExtPath ExtPath::GetExtension() const {
    SplitParts();
    return ExtPath(m_extension.c_str());
}

ExtPath ExtPath::GetDirectory() const {
    SplitParts();
    const std::u16string folder = m_drive + m_directory;
    ExtPath result(folder.c_str());
    result.NormalizeSlashes();
    return result;
}

ExtPath ExtPath::GetModuleDirectory() {
    return ModuleDirectory();
}

void ExtPath::SetModuleDirectory(const ExtPath& folder) {
    ModuleDirectory() = folder;
}

bool ExtPath::EqualsNoCase(const ExtPath& first, const ExtPath& second) {
    ExtPath a(first);
    ExtPath b(second);
    for (ExtPath* path : {&a, &b}) {
        path->NormalizeSlashes();
        path->RemoveTrailingBackslash();
        path->MakeUpper();
    }
    return a == b;
}

void ExtPath::WriteProfileString(const ExtBSTR& section, const ExtBSTR& key,
                                 const ExtBSTR& value) const {
    if (Length() == 0) {
        return;
    }
    WritePrivateProfileStringW(OrEmpty(section), OrEmpty(key), OrEmpty(value), Get());
}

void ExtPath::WriteProfileLong(const ExtBSTR& section, const ExtBSTR& key, int32_t value) const {
    WriteProfileString(section, key, ExtBSTR(value));
}

ExtBSTR ExtPath::ReadProfileString(const ExtBSTR& section, const ExtBSTR& key,
                                   const ExtBSTR& defaultValue) const {
    if (Length() == 0) {
        return defaultValue;
    }
    std::array<OLECHAR, kProfileBufferUnits> buffer{};
    GetPrivateProfileStringW(OrEmpty(section), OrEmpty(key), OrEmpty(defaultValue), buffer.data(),
                             kProfileBufferUnits, Get());
    return ExtBSTR(buffer.data());
}

int32_t ExtPath::ReadProfileLong(const ExtBSTR& section, const ExtBSTR& key,
                                 int32_t defaultValue) const {
    return ReadProfileString(section, key, ExtBSTR(defaultValue)).ToLong();
}

double ExtPath::ReadProfileDouble(const ExtBSTR& section, const ExtBSTR& key,
                                  double defaultValue) const {
    return ReadProfileString(section, key, ExtBSTR(defaultValue)).ToDouble();
}
