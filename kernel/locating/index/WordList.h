#pragma once
// Word lists of the address search: a text cut at blanks into at most 32 words, each with its
// weight, affix and numeric flags, the address fields it may stand for and the number of input
// words it stands for; and AddressFieldSet, the small set of address fields that words, inputs
// and dictionaries carry.
//
// Lengths and positions of words count characters (code points). Nothing here reports errors;
// only the allocator fails (std::bad_alloc). A list belongs to one thread at a time.

#include <cstdint>
#include <vector>

#include "common/text/Utf8String.h"

class AddressFieldSet {
public:
    enum Bit : uint16_t {
        bitCountry = 1,
        bitState = 2,
        bitPostcode = 4,
        bitTown = 8,
        bitStreet = 16,
        bitHouseNumber = 32,
        bitAdditional = 64,
    };

    constexpr AddressFieldSet() noexcept = default;
    constexpr explicit AddressFieldSet(uint16_t bits) noexcept : m_bits(bits) {}

    static constexpr AddressFieldSet All() { return AddressFieldSet(127); }
    static constexpr AddressFieldSet C() { return AddressFieldSet(bitCountry); }
    static constexpr AddressFieldSet State() { return AddressFieldSet(bitState); }
    static constexpr AddressFieldSet P() { return AddressFieldSet(bitPostcode); }
    static constexpr AddressFieldSet T() { return AddressFieldSet(bitTown); }
    static constexpr AddressFieldSet S() { return AddressFieldSet(bitStreet); }
    static constexpr AddressFieldSet H() { return AddressFieldSet(bitHouseNumber); }
    static constexpr AddressFieldSet A() { return AddressFieldSet(bitAdditional); }
    static constexpr AddressFieldSet PTA() { return AddressFieldSet(76); }
    static constexpr AddressFieldSet SH() { return AddressFieldSet(48); }
    static constexpr AddressFieldSet SA() { return AddressFieldSet(80); }
    static constexpr AddressFieldSet SHA() { return AddressFieldSet(112); }
    static constexpr AddressFieldSet PTSHA() { return AddressFieldSet(124); }

    constexpr uint16_t Bits() const noexcept { return m_bits; }
    constexpr bool Intersects(AddressFieldSet other) const noexcept {
        return (m_bits & other.m_bits) != 0;
    }
    constexpr bool Has(Bit bit) const noexcept { return (m_bits & bit) != 0; }
    constexpr bool HasPostcode() const noexcept { return Has(bitPostcode); }
    constexpr bool HasHouseNumber() const noexcept { return Has(bitHouseNumber); }
    constexpr bool IsStreetOnly() const noexcept { return Has(bitStreet) && !Has(bitTown); }
    void SetCountry(bool on) noexcept { SetBit(bitCountry, on); }
    void SetState(bool on) noexcept { SetBit(bitState, on); }
    void SetPostcode(bool on) noexcept { SetBit(bitPostcode, on); }

    constexpr bool operator==(AddressFieldSet other) const noexcept {
        return m_bits == other.m_bits;
    }
    // The dictionaries keep their entries sorted by the 16-bit values read as signed numbers.
    constexpr bool operator<(AddressFieldSet other) const noexcept {
        return static_cast<int16_t>(m_bits) < static_cast<int16_t>(other.m_bits);
    }

    // The letters of the set bits in ascending order, run together ("CStatePTSHA" for 127,
    // "PT" for 12); "(none)" for the empty set.
    Utf8String ToText() const;

private:
    void SetBit(Bit bit, bool on) noexcept {
        m_bits = static_cast<uint16_t>(on ? (m_bits | bit) : (m_bits & ~bit));
    }

    uint16_t m_bits = 127;
};

struct WordRecord {
    static constexpr int32_t kDefaultWeight = 100;

    Utf8String text;
    int32_t weight = kDefaultWeight; // weight in multi-word scores
    bool affix = false;              // a word or word part the affix dictionary knows
    bool numeric = false;            // every character is a decimal digit
    AddressFieldSet fields;          // the address fields the word may stand for
    int32_t span = 1;                // input words this word stands for
};

class WordList {
public:
    // The splitting operations keep at most this many words; the rest of a text is dropped.
    static constexpr int32_t kMaxWords = 32;

    // SplitInto(text, all fields); its time goes to the statistics' "Create multi-word
    // string".
    void Split(const Utf8String& text);
    // Clears the list and fills it with the words of the text: the blank is the only
    // separator (tabs are word characters), runs of blanks give no empty words, and the list
    // stops at 32 words.
    void SplitInto(const Utf8String& text, AddressFieldSet fields);
    // Appends the words of a non-empty text; an empty text changes nothing.
    void SplitIfNotEmpty(const Utf8String& text, AddressFieldSet fields);
    // The texts with one blank between two words.
    Utf8String Join() const;

    // The text of the log line Dump writes: indent blanks, the label, then the texts, weights,
    // affix flags and field sets of all words, each followed by one blank.
    Utf8String DumpText(const Utf8String& label, int32_t indent) const;
    // Writes DumpText to the log (channel "ZudoradaZev", level 50).
    void Dump(const Utf8String& label, int32_t indent) const;
    void Dump(int32_t indent) const { Dump(Utf8String(), indent); }

    bool AllAffixes() const noexcept; // true for an empty list
    int32_t CountInFields(AddressFieldSet fields) const noexcept;
    void RemoveAffixes();
    // Longest first by character length; equal lengths in no set order.
    void SortByLength();
    // Splits word `position` into an affix and a rest at character splitAt and returns the
    // position of the first part, or position when nothing was split. splitAt 0 or the whole
    // length only sets the word's weight to affixWeight. Does nothing at the end of the list or
    // when the list already holds 32 words.
    int32_t SplitAffix(int32_t position, int32_t splitAt, bool affixFirst, int8_t affixWeight);
    // Walks this (input) list against `other`: an affix word found in other (from the word
    // after the last one found) is dropped on both sides; the other words are run together,
    // without separator, into inputRest and entryRest, both trimmed on the right.
    void RemoveCommonAffixes(const WordList& other, Utf8String& inputRest,
                             Utf8String& entryRest) const;

    void Append(const WordRecord& word) { m_words.push_back(word); }
    void AppendAll(const WordList& other);
    void AppendAllWithFields(const WordList& other, AddressFieldSet fields);
    // Removes the words [first, last).
    void Erase(int32_t first, int32_t last);
    void Resize(int32_t count) { m_words.resize(static_cast<size_t>(count)); }
    void Reserve(int32_t count) { m_words.reserve(static_cast<size_t>(count)); }
    void Clear() noexcept { m_words.clear(); }

    int32_t Count() const noexcept { return static_cast<int32_t>(m_words.size()); }
    bool IsEmpty() const noexcept { return m_words.empty(); }
    // Plain indexing: i must be below Count().
    WordRecord& operator[](int32_t i) { return m_words[static_cast<size_t>(i)]; }
    const WordRecord& operator[](int32_t i) const { return m_words[static_cast<size_t>(i)]; }

    // Word texts compared word by word in byte order; a proper prefix list is the lesser.
    bool operator<(const WordList& other) const noexcept;

private:
    std::vector<WordRecord> m_words;
};
