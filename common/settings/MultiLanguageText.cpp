/*
 * Holds a table of language identifiers and texts, picks the best text for a wanted language, and
 * moves the table to and from a series of numbered keys. The loads share LoadSeries and the saves
 * share SaveSeries; each passes a lambda for its own storage, so the series format is handled in
 * one place. Loaded texts enter through SetText like those of callers, which keeps one entry per
 * language. A text not to be saved carries a marker inside the stored string: SaveSeries skips
 * such entries and GetText removes the marker.
 */
#include "common/settings/MultiLanguageText.h"

#include "common/settings/IniCache.h"
#include "common/settings/PropertyStore.h"

namespace {

constexpr const char16_t* kNoSaveMarker = u"__NoSave__";
constexpr LANGID kEnglish = 9;
constexpr LANGID kPrimaryMask = 0x3FF;
constexpr LANGID kFirstSpecific = 1024; // identifiers below carry sub-language 0

ExtBSTR Numbered(const ExtBSTR& key, int32_t n) {
    return key + ExtBSTR(n);
}

// The text before and after the first unit c, both trimmed; no c: all of it before.
void SplitFirst(const ExtBSTR& text, OLECHAR c, ExtBSTR& before, ExtBSTR& after, bool& found) {
    // Only the first c splits, so a text may itself contain the separator: "1031 | A | B" gives
    // "1031" and "A | B".
    const int32_t at = text.FindChar(c);
    found = at >= 0 && at < text.Length();
    if (!found) {
        before = text;
        after = ExtBSTR(u"");
    } else {
        before = text.Mid(0, at);
        after = text.Mid(at + 1, text.Length() - at - 1);
    }
    before.Trim();
    after.Trim();
}

// "7.1" or "1031": sub-language × 1024 + primary.
LANGID ParseLanguage(const ExtBSTR& head) {
    // "7.1" gives 1 × 1024 + 7 = 1031. In "1031" there is no dot, so sub stays empty, counts as 0,
    // and the whole number is the identifier.
    ExtBSTR primary;
    ExtBSTR sub;
    bool dotted = false;
    SplitFirst(head, u'.', primary, sub, dotted);
    // A file may give any number: computed unsigned, so that it wraps into the identifier's
    // 16 bits instead of overflowing.
    return static_cast<LANGID>(static_cast<uint32_t>(sub.ToLong()) * kFirstSpecific +
                               static_cast<uint32_t>(primary.ToLong()));
}

} // namespace

void MultiLanguageText::SetText(LANGID language, ExtBSTR& text, bool save) {
    text.Trim();
    ExtBSTR stored = save ? text : ExtBSTR(kNoSaveMarker) + text;
    for (size_t i = 0; i < m_languages.size(); ++i) {
        if (m_languages[i] != language) {
            continue;
        }
        // Tests text, not stored: with the marker in front, stored is not empty even when the text
        // is.
        if (text.Length() == 0) {
            // Both vectors lose the same index, because an identifier and its text are paired by
            // position alone.
            m_languages.erase(m_languages.begin() + static_cast<std::ptrdiff_t>(i));
            m_texts.erase(m_texts.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            m_texts[i] = stored;
        }
        // Stopping at the first match is enough, since a language is appended only when the loop
        // did not find it.
        return;
    }
    if (stored.Get() == nullptr) {
        stored = ExtBSTR(u"");
    }
    m_texts.push_back(stored);
    m_languages.push_back(language);
}

// One pass, in which better matches replace weaker ones. With the table 9, 1031, 7 and 2055 wanted
// (primary 7), entry 0 is taken as the default, 1031 replaces it as the same primary language, and
// 7 replaces that as the neutral entry. With 1031 wanted, the loop ends at the exact match.
ExtBSTR MultiLanguageText::GetText(LANGID wanted) const {
    int32_t candidate = -1;
    bool neutralTaken = false;
    bool samePrimaryTaken = false;
    for (size_t i = 0; i < m_languages.size(); ++i) {
        const LANGID id = m_languages[i];
        if (id == wanted) {
            candidate = static_cast<int32_t>(i);
            break;
        }
        if (neutralTaken) {
            continue; // only an exact match still beats the neutral entry
        }
        if ((id & kPrimaryMask) != (wanted & kPrimaryMask)) {
            if (i == 0) {
                candidate = 0; // the default text
            }
            continue;
        }
        if (id < kFirstSpecific) {
            candidate = static_cast<int32_t>(i);
            neutralTaken = true;
        } else if (!samePrimaryTaken) {
            candidate = static_cast<int32_t>(i);
            samePrimaryTaken = true;
        }
    }
    // Happens only for an empty table, as entry 0 becomes the candidate in every branch.
    if (candidate < 0) {
        return ExtBSTR(u"");
    }
    ExtBSTR text = m_texts[static_cast<size_t>(candidate)];
    text.Remove(ExtBSTR(kNoSaveMarker));
    return text;
}

void MultiLanguageText::Clear() {
    m_languages.clear();
    m_texts.clear();
}

// read(name, plain) gets plain = true for the unnumbered key, where the reader applies the
// default. For numbered keys it must return an empty text when the key is absent, because that
// ends the loop.
template <class Read> void MultiLanguageText::LoadSeries(const ExtBSTR& key, Read&& read) {
    Clear();
    ExtBSTR plain = read(key, true);
    if (plain.Length() == 0) {
        return;
    }
    // Stored first, so this text takes index 0, the place GetText falls back to when no entry
    // shares the wanted primary language.
    SetText(kEnglish, plain, true);
    for (int32_t n = 1; n < INT32_MAX; ++n) {
        const ExtBSTR value = read(Numbered(key, n), false);
        if (value.Length() == 0) {
            break;
        }
        ExtBSTR head;
        ExtBSTR text;
        bool separated = false;
        SplitFirst(value, u'|', head, text, separated);
        // A value without a bar counts as language 0 and does not end the series; only an empty
        // value does.
        const LANGID language = separated ? ParseLanguage(head) : LANGID{0};
        if (!separated) {
            text = ExtBSTR(u"");
        }
        SetText(language, text, true);
    }
}

DWORD MultiLanguageText::Load(const ExtPath& file, const ExtBSTR& section, const ExtBSTR& key,
                              const ExtBSTR& defaultValue) {
    DWORD unreadable = ERROR_SUCCESS;
    LoadSeries(key, [&](const ExtBSTR& name, bool plain) {
        // Cleared before each read, so that an error left by an earlier call is not taken for this
        // one's.
        SetLastError(ERROR_SUCCESS);
        ExtBSTR value = file.ReadProfileString(section, name, plain ? defaultValue : ExtBSTR(u""));
        const DWORD error = GetLastError();
        if (unreadable == ERROR_SUCCESS && error != ERROR_SUCCESS &&
            error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            unreadable = error;
        }
        return value;
    });
    return unreadable;
}

void MultiLanguageText::LoadFromCache(IniCache& cache, const ExtBSTR& file, const ExtBSTR& section,
                                      const ExtBSTR& key, const ExtBSTR& defaultValue) {
    LoadSeries(key, [&](const ExtBSTR& name, bool plain) {
        // ReadString leaves value alone when the key is absent, so the default survives; a plain
        // key that is present but empty overwrites it and leaves the table empty.
        ExtBSTR value = plain ? defaultValue : ExtBSTR(u"");
        cache.ReadString(file, section, name, value);
        return value;
    });
}

void MultiLanguageText::LoadFromStore(PropertyStore& store, const ExtBSTR& key,
                                      const ExtBSTR& defaultValue) {
    LoadSeries(key, [&](const ExtBSTR& name, bool plain) {
        ExtBSTR value(u"");
        store.ReadString(name, value);
        if (plain && value.Length() == 0) {
            value = defaultValue;
        }
        return value;
    });
}

template <class Write>
void MultiLanguageText::SaveSeries(const ExtBSTR& key, const ExtBSTR& separator,
                                   Write&& write) const {
    // Counts entries written, not table positions, so a skipped text leaves no gap in the
    // numbering at which a later load would stop.
    int32_t written = 0;
    for (size_t i = 0; i < m_languages.size(); ++i) {
        const ExtBSTR& text = m_texts[i];
        if (text.Find(ExtBSTR(kNoSaveMarker)) >= 0) {
            continue;
        }
        if (written == 0) {
            // The first text goes out without its identifier. The entries 9 "Map" and 1031 "Karte"
            // become key = "Map" and key1 = "1031 | Karte", followed by an empty key2.
            write(key, text);
        } else {
            ExtBSTR value(static_cast<int32_t>(m_languages[i]));
            value.Append(separator);
            value.Append(text);
            write(Numbered(key, written), value);
        }
        ++written;
    }
    // Ends the series where a longer one was saved before: its higher-numbered keys may remain,
    // but loading stops at this empty one.
    write(Numbered(key, written), ExtBSTR(u""));
}

void MultiLanguageText::Save(const ExtPath& file, const ExtBSTR& section,
                             const ExtBSTR& key) const {
    // The blanks around the bar are lost again on loading, where SplitFirst trims both sides, so
    // both separators read back alike.
    SaveSeries(key, ExtBSTR(u" | "), [&](const ExtBSTR& name, const ExtBSTR& value) {
        file.WriteProfileString(section, name, value);
    });
}

void MultiLanguageText::SaveToStore(PropertyStore& store, const ExtBSTR& key) const {
    SaveSeries(key, ExtBSTR(u"|"),
               [&](const ExtBSTR& name, const ExtBSTR& value) { store.WriteString(name, value); });
}
