#include "common/text/WideString.h"

#include "common/text/AnsiString.h"
#include "common/text/TextConversion.h"
#include "common/text/Utf8String.h"

WideString::WideString(const char16_t* text) {
    AssignUnits(text);
}

WideString::WideString(const char* latin1) {
    AssignLatin1(latin1);
}

WideString::WideString(const AnsiString& text) {
    AssignLatin1(text.CStr());
}

WideString::WideString(char16_t unit, int32_t count) {
    Fill(unit, count);
}

WideString WideString::FromUtf8(const char* utf8) {
    WideString result;
    result.AssignUtf8(utf8);
    return result;
}

WideString WideString::FromUtf8(const Utf8String& text) {
    return FromUtf8(text.CStr());
}

void WideString::AssignLatin1(const char* latin1) {
    AdoptUnits(Latin1ToUtf16Alloc(latin1).release());
}

void WideString::AssignUtf8(const char* utf8) {
    AdoptUnits(Utf8ToUtf16Alloc(utf8).release());
}

std::unique_ptr<char16_t[]> WideString::DetachBuffer() {
    if (m_buffer == nullptr) {
        return nullptr;
    }
    SharedBuffer* record = m_buffer;
    m_buffer = nullptr;
    return std::unique_ptr<char16_t[]>(
        SharedBuffer::Detach<char16_t>(record, text_detail::UnitLength(record->Data<char16_t>())));
}

void WideString::Fill(char16_t unit, int32_t count) {
    if (count <= 0) {
        Clear();
        return;
    }
    auto n = static_cast<size_t>(count);
    char16_t* array = SharedBuffer::AllocUnits<char16_t>(n + 1);
    for (size_t i = 0; i < n; ++i) {
        array[i] = unit;
    }
    array[n] = 0;
    AdoptUnits(array);
}

int32_t WideString::ToInt(int32_t defaultValue) const {
    return AnsiString(*this).ToInt(defaultValue);
}
