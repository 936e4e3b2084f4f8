/*
 * Builds the smallest admissible text not below a key by depth-first search, one UTF-16 unit per
 * position. Each state carries its own prefix and error count, so a dead end is left by popping
 * the next state. With search text "bbc", key "abd", one error and units a to z, the branch
 * starting "a" fails at the third position, and the branch starting "b" yields "bac".
 */
#include "kernel/locating/index/FuzzyKeyEnumerator.h"

#include <algorithm>
#include <array>
#include <deque>
#include <string_view>

#include "platform/base/Utf.h"

namespace {

struct FuzzyKeyState {
    uint32_t Position = 0;
    uint32_t Errors = 0;
    // Set once the prefix is above the key; later units may then be smaller than the key's.
    bool Greater = false;
    std::u16string Prefix;
    // After a 0 only further 0s may follow, so the prefix never continues past its end.
    bool Ended = false;
};

char16_t At(const std::u16string& text, uint32_t position) {
    return position < text.size() ? text[position] : u'\0';
}

std::u16string Decode(const Utf8String& text) {
    return platform::base::Utf8ToUtf16(std::string_view(text.CStr()));
}

} // namespace

FuzzyKeyEnumerator::FuzzyKeyEnumerator(const Utf8String& searchText, uint32_t maxErrors,
                                       bool prefixMode, uint16_t minChar, uint16_t maxChar)
    : m_searchText(Decode(searchText)), m_nMaxErrors(maxErrors), m_bPrefixMode(prefixMode),
      m_nMinChar(minChar), m_nMaxChar(maxChar) {}

bool FuzzyKeyEnumerator::NextCandidate(const Utf8String& key) {
    const std::u16string k16 = Decode(key);
    // Every state fixes one more position, and no candidate runs past the longer text and its
    // terminating 0, so the search is bounded by the two lengths.
    std::deque<FuzzyKeyState> stack;
    stack.push_back(FuzzyKeyState{});
    while (!stack.empty()) {
        FuzzyKeyState state = std::move(stack.back());
        stack.pop_back();
        const char16_t h = At(m_searchText, state.Position);
        const char16_t k = At(k16, state.Position);
        // Both texts are used up, and smaller branches were popped earlier, so the first state to
        // arrive here is the smallest answer.
        if (h == 0 && k == 0) {
            m_candidate = Utf8String::FromUtf8(platform::base::Utf16ToUtf8(state.Prefix).c_str());
            return true;
        }
        // At most five characters: end, smallest, stay equal, step above, the search text's.
        std::array<char16_t, 5> chars{};
        size_t count = 0;
        const auto add = [&](char16_t c) {
            for (size_t i = 0; i < count; ++i) {
                if (chars[i] == c) {
                    return;
                }
            }
            chars[count++] = c;
        };
        add(u'\0');
        if (!state.Ended) {
            add(static_cast<char16_t>(m_nMinChar));
            add(k);
            // At 0 the minimum unit already serves as the step up; at the maximum there is none.
            if (k != 0 && k != m_nMaxChar) {
                add(static_cast<char16_t>(k + 1));
            }
            add(h);
        }
        std::sort(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(count));
        // Pushed from largest to smallest, so that the smallest unit is popped first.
        for (size_t i = count; i-- > 0;) {
            const char16_t c = chars[i];
            const bool mismatch = c != h && !(m_bPrefixMode && h == 0);
            // While the prefix still equals the key's, a smaller unit would put the result below
            // the key.
            if (!state.Greater && c < k) {
                continue;
            }
            if (mismatch && state.Errors >= m_nMaxErrors) {
                continue;
            }
            FuzzyKeyState next;
            next.Position = state.Position + 1;
            next.Errors = state.Errors + (mismatch ? 1U : 0U);
            next.Greater = state.Greater || c > k;
            next.Prefix = state.Prefix;
            if (c != 0) {
                next.Prefix.push_back(c);
            }
            next.Ended = c == 0;
            stack.push_back(std::move(next));
        }
    }
    m_candidate = Utf8String();
    return false;
}
