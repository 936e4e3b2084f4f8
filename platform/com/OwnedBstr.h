#pragma once
// The BSTR's reader and owner.
//
// OwnedBstr: a BSTR this holder owns and frees when it ends. A move hands the text over and
// leaves the source null; Out frees the text and lends its address to a callee that fills it;
// InOut lends the address with the text still in it, to a callee that reads it and may leave
// another; Release hands the text on, after which the holder is null. A null text reads as empty.
// One thread at a time per holder.

#include "platform/com/Bstr.h"

#include <string>
#include <string_view>

namespace com {
// The characters of a text that stays the caller's; null reads as empty.
inline std::u16string_view BstrView(BSTR text) noexcept {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text, SysStringLen(text));
}
inline std::u16string BstrText(BSTR text) {
    return std::u16string(BstrView(text));
}
} // namespace com

class OwnedBstr {
public:
    OwnedBstr() noexcept = default;
    // A new copy of text; null when memory is out.
    explicit OwnedBstr(std::u16string_view text)
        : m_text(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    OwnedBstr(OwnedBstr&& other) noexcept : m_text(other.m_text) { other.m_text = nullptr; }
    OwnedBstr& operator=(OwnedBstr&& other) noexcept {
        if (this != &other) {
            SysFreeString(m_text);
            m_text = other.m_text;
            other.m_text = nullptr;
        }
        return *this;
    }
    ~OwnedBstr() { SysFreeString(m_text); }

    // Takes over a text the caller owned.
    static OwnedBstr Adopt(BSTR text) noexcept {
        OwnedBstr owned;
        owned.m_text = text;
        return owned;
    }

    BSTR Get() const noexcept { return m_text; }
    // The freed text's address, for a callee that fills it.
    BSTR* Out() noexcept {
        SysFreeString(m_text);
        m_text = nullptr;
        return &m_text;
    }
    // The text's address, for an [in, out] parameter: the callee reads the text and may free it
    // and leave another there, which this holder then owns.
    BSTR* InOut() noexcept { return &m_text; }
    // The text, which this holder no longer owns.
    BSTR Release() noexcept {
        const BSTR text = m_text;
        m_text = nullptr;
        return text;
    }
    std::u16string_view View() const noexcept { return com::BstrView(m_text); }
    std::u16string Text() const { return com::BstrText(m_text); }

private:
    BSTR m_text = nullptr;
};
