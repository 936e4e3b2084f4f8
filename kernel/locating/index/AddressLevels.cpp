/*
 * Carries out the file and record work behind an address level: one class template creates, opens
 * and closes a level's files, appends to them and turns handle entries into filled records.
 * Reading takes two steps: GetRecord copies a handle entry into the level's shared result, then
 * Fill follows the entry's indices through a language file to a text in a name file. House numbers
 * go another way, since their texts come from the map data through a line cursor. The region class
 * adds a table of handle ranges by region type and a walk over one range, the town class a cache
 * of linked indices. Result codes are mostly combined with OR, so a later step still runs after an
 * earlier one failed.
 */
#include "kernel/locating/index/AddressLevels.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "common/log/LogClient.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/locating/index/LocatingError.h"

namespace {

constexpr const char* kChannel = "ZudoradaZev";
constexpr int32_t kStandard = 1;
constexpr int32_t kPhonetic = 2;
constexpr int32_t kMultiWordStandard = 3;
constexpr int32_t kMultiWordPhonetic = 4;
constexpr int32_t kLastRegionNameType = 5;
constexpr int32_t kLastStructure = 4;

// A house number as the leading decimal number of its text; false when there is none.
// The leading number of the text as "%d" reads it: blanks, a sign, digits.
bool ParseHouseNumber(const Utf8String& text, int& number) {
    number = 0;
    const char* begin = text.CStr();
    char* end = nullptr;
    const long value = std::strtol(begin, &end, 10);
    // strtol leaves end at the start of the text when it found no digits: "12a" gives 12, while
    // "a12" gives false and a number of 0.
    if (end == begin) {
        return false;
    }
    number = static_cast<int>(value);
    return true;
}

} // namespace

void OrderHouseNumberRange(HNrPrimData& record) {
    int start = 0;
    int end = 0;
    // A text without a leading number leaves the range as it stands. "20b" to "4" compares 20 with
    // 4 and is swapped; "4c" to "4a" compares 4 with 4 and keeps its order, because suffixes take
    // no part.
    if (ParseHouseNumber(record.HNrStart, start) && ParseHouseNumber(record.HNrEnd, end) &&
        start > end) {
        std::swap(record.HNrStart, record.HNrEnd);
        // Each format belongs to its own text and has to move with it. The structure describes the
        // whole range and stays.
        std::swap(record.HNrStartFormat, record.HNrEndFormat);
    }
}

template <typename Level> typename Level::Cursor& PrimaryDataResult<Level>::PositionCursor() {
    // The step search starts from the record the cursor stands on, so it runs only after a
    // successful move. The cursor is returned after a failed move too, with nothing to tell the
    // caller so.
    if (level->Reader().GetRecord(handle.GeoAccessHandle, cursor) == locerr::NoError) {
        if constexpr (std::is_same_v<Level, City2Level> || std::is_same_v<Level, TownLevel>) {
            level->MoveToPostcodeStep(handle, cursor);
        }
    }
    return cursor;
}

template <typename Level>
void PrimaryDataAccess<Level>::MoveToPostcodeStep(const Handle& handle, Cursor& cursor) {
    if constexpr (std::is_same_v<Level, City2Level> || std::is_same_v<Level, TownLevel>) {
        // A town's postcodes are further steps of its map record under the record's own
        // handle: an entry for one of them stands on the step of that postcode, so that the
        // object read through it carries the entry's postcode.
        Utf8String wanted;
        // Offset 0 means the entry has no postcode, and it is tested first so that no name is read
        // for such an entry.
        if (handle.PostcodeOffset == 0 || m_N.Read(handle.PostcodeOffset, wanted) != 0 ||
            wanted.IsEmpty()) {
            return;
        }
        // The record's id is kept from before the walk, because the last MoveNext may already have
        // put the cursor on a different record.
        GeoObjectId own;
        if (cursor.GetID(own) != 0) {
            return;
        }
        GeoObjectId at = own;
        // The current step is compared before the cursor moves, so the first postcode is not
        // skipped. With steps A, B, C and B wanted, one move ends the search on B; with D wanted,
        // the walk goes past C, and the changed id or a failed move ends it.
        do {
            Utf8String postcode;
            if (cursor.GetPostcode(postcode) == 0 && postcode == wanted) {
                return;
            }
        } while (cursor.MoveNext() == 0 && cursor.GetID(at) == 0 && at == own);
        // Not among the record's postcodes: back on the record's first step.
        cursor.MoveToRecord(static_cast<uint32_t>(own.low), own.high);
    } else {
        (void)handle;
        (void)cursor;
    }
}

template <typename Level>
PrimaryDataAccess<Level>::PrimaryDataAccess()
    : m_pResult(std::make_unique<PrimaryDataResult<Level>>()) {
    // The result reaches the reader and the name files through this pointer. It stays valid
    // because the level owns the result and cannot be copied.
    m_pResult->level = this;
    // On levels without multi-word names this pointer stays null.
    if constexpr (Level::kMultiWord) {
        m_pMultiWordResult = std::make_unique<MultiWordResult<Level>>();
    }
}

template <typename Level> PrimaryDataAccess<Level>::~PrimaryDataAccess() {
    // Close still uses the shared result, which is alive here because members are destroyed after
    // the destructor's body.
    Close();
}

template <typename Level>
int32_t PrimaryDataAccess<Level>::AppendName(const Utf8String& text, uint32_t& offset,
                                             int32_t type) {
    if constexpr (Level::kMultiWord) {
        switch (type) {
        case kStandard:
            // On multi-word levels a failure in N or P is reduced to Unspecified, while MN and MP
            // hand on the file's own code. Levels without multi-word names hand on the file's code
            // for N and P as well.
            return m_N.Append(text, offset) == locerr::NoError ? locerr::NoError
                                                               : locerr::Unspecified;
        case kPhonetic:
            return m_P.Append(text, offset) == locerr::NoError ? locerr::NoError
                                                               : locerr::Unspecified;
        case kMultiWordStandard:
            return m_MN.Append(text, offset);
        case kMultiWordPhonetic:
            return m_MP.Append(text, offset);
        default:
            return locerr::Unspecified;
        }
    } else {
        switch (type) {
        case kStandard:
            return m_N.Append(text, offset);
        case kPhonetic:
            return m_P.Append(text, offset);
        default:
            return locerr::Unspecified;
        }
    }
}

template <typename Level>
int32_t PrimaryDataAccess<Level>::AppendLanguageEntry(const LanguageEntry& entry, uint32_t& index,
                                                      int32_t type) {
    // Multi-word names have no language file of their own: filling types 3 and 4 takes the
    // language from SN, so these types are refused here.
    switch (type) {
    case kStandard:
        return m_SN.Append(entry, index);
    case kPhonetic:
        return m_SP.Append(entry, index);
    default:
        return locerr::Unspecified;
    }
}

template <typename Level>
int32_t PrimaryDataAccess<Level>::AppendHandle(const Handle& entry, uint32_t& handleId) {
    return m_S.Append(entry, handleId);
}

template <typename Level>
int32_t PrimaryDataAccess<Level>::CreateFiles(const VersionHeader& header, GeoAccessSource* source,
                                              int32_t type) {
    constexpr bool street = std::is_same_v<Level, StreetLevel>;
    constexpr bool hnr = std::is_same_v<Level, HNrLevel>;
    int32_t result = locerr::NoError;
    // Both steps run for each file whatever failed before. The OR is nonzero as soon as one step
    // fails, but two different codes merge into a third: -4000 | -4100 is -4. Callers can compare
    // the result with NoError, not look for a particular code in it.
    auto make = [&](IndexDataFile& file, const char* tag) {
        result |= file.Create(Prefix(tag));
        result |= file.WriteVersionHeader(header);
    };
    // The handle file is created with the standard type alone, because its entries carry the
    // indices for both the standard and the phonetic run. House numbers have no names, so S is
    // their one standard file.
    if (type == kStandard) {
        if (!hnr) {
            // On the street level N and SN share the tag ".SN"; their extensions, ".nam" and
            // ".lan", keep them two files.
            make(m_N, street ? ".SN" : ".N");
            make(m_SN, ".SN");
        }
        make(m_S, ".S");
    } else if (type == kPhonetic) {
        make(m_P, street ? ".SP" : ".P");
        make(m_SP, ".SP");
    } else if (Level::kMultiWord && type == kMultiWordStandard) {
        make(m_MN, ".MN");
    } else if (Level::kMultiWord && type == kMultiWordPhonetic) {
        make(m_MP, ".MP");
    }
    // The reader is bound on each call, whichever type was asked for.
    result |= m_reader.SetSource(m_dir + m_baseName, 1, source);
    return result;
}

template <typename Level>
int32_t PrimaryDataAccess<Level>::Open(GeoAccessSource* source, bool readOnly, bool direct,
                                       std::array<uint8_t, 8>& flags, uint32_t options) {
    constexpr bool street = std::is_same_v<Level, StreetLevel>;
    constexpr bool hnr = std::is_same_v<Level, HNrLevel>;
    constexpr bool region = std::is_same_v<Level, RegionLevel>;
    bool standard = true;
    if (!hnr) {
        // Using &= instead of && opens the remaining files even when one is missing.
        standard &= m_N.Open(Prefix(direct && street ? ".SN" : ".N"), readOnly, direct, options) ==
                    locerr::NoError;
        standard &= m_SN.OpenChecked(Prefix(".SN"), readOnly, direct, options) == locerr::NoError;
    }
    standard &= m_S.OpenChecked(Prefix(".S"), readOnly, direct, options) == locerr::NoError;
    // The outcome for the standard files goes into flags[4] and not into the return value, so a
    // caller has to look at the flag.
    flags[4] = standard ? 1 : 0;
    int32_t phonetic = locerr::NoError;
    // When this block or the multi-word one below is skipped, its output flags keep the values the
    // caller passed in, so they need presetting.
    if (!hnr && !region && !direct) {
        // The phonetic files are opened read-only whatever readOnly says, and SP is not tried once
        // P has failed. A missing pair counts as an error only when flags[1] demands it.
        const bool found = m_P.Open(Prefix(".P"), true, false, options) == locerr::NoError &&
                           m_SP.OpenChecked(Prefix(".SP"), true, false, options) == locerr::NoError;
        flags[5] = found ? 1 : 0;
        if (flags[1] != 0 && !found) {
            phonetic = locerr::Unspecified;
        }
    }
    int32_t result = phonetic | m_reader.SetSource(m_dir + m_baseName, 1, source);
    if (Level::kMultiWord && !direct) {
        // This is the same tag and extension that m_N uses on an open that is not direct, so both
        // objects then read one file. The same holds for MP and P below.
        flags[6] = m_MN.Open(Prefix(".N"), true, false, options) == locerr::NoError ? 1 : 0;
        if (flags[2] != 0 && flags[6] == 0) {
            // The function does not return yet, so that flags[7] still gets its value.
            result = locerr::Unspecified;
        }
        flags[7] = m_MP.Open(Prefix(".P"), true, false, options) == locerr::NoError ? 1 : 0;
        if (flags[3] != 0 && flags[7] == 0) {
            return locerr::Unspecified;
        }
    }
    return result;
}

template <typename Level> int32_t PrimaryDataAccess<Level>::Close() {
    m_N.Close();
    m_SN.Close();
    m_S.Close();
    m_P.Close();
    m_SP.Close();
    // Both cursors let go of the source, which belongs to the database. FillHNr notices that its
    // cursor's source differs from the reader's and binds it again on the next fill.
    m_pResult->cursor.SetSource(nullptr);
    m_numbers.SetSource(nullptr);
    m_MN.Close();
    m_MP.Close();
    return locerr::NoError;
}

template <typename Level> int32_t PrimaryDataAccess<Level>::ReleaseCursor() {
    m_pResult->PositionCursor();
    m_pResult->cursor.Reset();
    m_numbers.Reset();
    return locerr::NoError;
}

template <typename Level>
int32_t PrimaryDataAccess<Level>::WriteHeaders(const VersionHeader& header) {
    constexpr bool hnr = std::is_same_v<Level, HNrLevel>;
    if (!hnr) {
        m_N.WriteVersionHeader(header);
        m_SN.WriteVersionHeader(header);
    }
    m_S.WriteVersionHeader(header);
    if (!hnr) {
        m_P.WriteVersionHeader(header);
        m_SP.WriteVersionHeader(header);
    }
    if constexpr (Level::kMultiWord) {
        m_MN.WriteVersionHeader(header);
        m_MP.WriteVersionHeader(header);
    }
    return locerr::NoError;
}

template <typename Level>
int32_t PrimaryDataAccess<Level>::GetRecord(uint32_t handleId, uint8_t languageOffset,
                                            PrimaryDataResult<Level>*& result) {
    m_pResult->handle = NoneHandle<Handle>();
    const int32_t code = m_S.Read(handleId, m_pResult->handle);
    m_pResult->languageOffset = languageOffset;
    // The pointer is set even when the read failed, which is what lets ResolveTownIndex and
    // GetExtraValue use it without looking at the code. The record inside is not filled here and
    // may still hold an earlier entry's texts.
    result = m_pResult.get();
    return code;
}

template <typename Level> bool PrimaryDataAccess<Level>::LacksMapRecord(uint32_t handleId) {
    if constexpr (!std::is_same_v<Cursor, LineRecordCursor>) {
        (void)handleId;
        return false;
    } else {
        // The entry is read into a local, so asking this question does not disturb the shared
        // result a search may be using.
        Handle handle = NoneHandle<Handle>();
        if (m_S.Read(handleId, handle) != locerr::NoError ||
            handle.GeoAccessHandle == kNoneGeoAccessHandle) {
            return false;
        }
        return LineRecordCursor::LacksTile(m_reader.GetSource(),
                                           static_cast<uint32_t>(handle.GeoAccessHandle));
    }
}

template <typename Level>
int32_t PrimaryDataAccess<Level>::FillHNr(HNrPrimData& record, const HNrHandle& handle) {
    if constexpr (!std::is_same_v<Level, HNrLevel>) {
        (void)record;
        (void)handle;
        return locerr::FeatureNotSupported;
    } else {
        LineRecordCursor& cursor = m_numbers;
        // The source is set only when it has changed, so that a series of fills can go on with the
        // cursor as the last one left it.
        if (cursor.GetSource() != m_reader.GetSource()) {
            cursor.SetSource(m_reader.GetSource());
        }
        // A cursor that could not be moved to the handle may still stand on another line,
        // whose numbers must not be taken for this entry's: the none handle leaves the cursor
        // on no line, and a failed move returns before any is read.
        if (handle.GeoAccessHandle == kNoneGeoAccessHandle) {
            cursor.Reset();
        }
        if (const int32_t moved = m_reader.GetRecord(handle.GeoAccessHandle, cursor);
            moved != locerr::NoError) {
            return moved;
        }
        int32_t code = cursor.GetFirstHouseNumber(record.HNrStart);
        // On an error here or at the last number the record stays partly filled, so its contents
        // count only when the code is NoError.
        if (code != 0) {
            return ReportGeoAccessError(code);
        }
        code = cursor.GetLastHouseNumber(record.HNrEnd);
        if (code != 0) {
            return ReportGeoAccessError(code);
        }
        // The map data's address-link record carries the start and end formats in its bytes 42
        // and 43 and the structure (the parity code) in byte 44.
        uint8_t value = 0;
        // A link byte that cannot be read is no error: the field keeps the value the caller's
        // record already had.
        if (cursor.GetLinkByte42(value) == 0) {
            record.HNrStartFormat = value;
        }
        if (cursor.GetLinkByte43(value) == 0) {
            record.HNrEndFormat = value;
        }
        // Structures 0 to 4 are accepted. A code of 5 or more is dropped and the field left alone,
        // without an error.
        if (cursor.GetParityCode(value) == 0 && value <= kLastStructure) {
            record.HNrStructure = value;
        }
        // Ordering comes last because the swap has to find both texts and both formats in place.
        OrderHouseNumberRange(record);
        return locerr::NoError;
    }
}

template <typename Level>
int32_t PrimaryDataAccess<Level>::FillTown(TownPrimData& record, const TownHandle& handle,
                                           uint8_t languageOffset, uint32_t multiWordOffset,
                                           int32_t type) {
    const auto geoHandle = static_cast<unsigned long long>(handle.GeoAccessHandle);
    int32_t result = m_N.Read(handle.PostcodeOffset, record.Postcode);
    result |= m_N.Read(handle.RepPostcodeOffset, record.RepPostcode);
    // A run shorter than the offset: the message names Length also for the phonetic run.
    auto checkRun = [&](uint8_t length) {
        // An offset equal to the length passes: with a length of 2, offsets 0 to 2 go through and
        // 3 is refused.
        if (length < languageOffset) {
            LogFormat(kChannel, loglevel::Error,
                      "Error filling TownPrimData! The indices may be corrupt. languageOffset: "
                      "%d, pLocHandle->Length: %d",
                      languageOffset, length);
            return false;
        }
        return true;
    };
    LanguageEntry entry;
    switch (type) {
    case kStandard:
        if (!checkRun(handle.Length)) {
            result |= locerr::GeneralError;
            // Leaving the switch instead of returning lets the closing log line name the map
            // object of the corrupt entry.
            break;
        }
        // The language offset counts from the start of the entry's run in SN: index 10 with offset
        // 2 reads language entry 12, whose NameOffset then leads to the text in N.
        result |= m_SN.Read(handle.LanguageIndex + languageOffset, entry);
        record.Language = static_cast<int16_t>(entry.Language);
        result |= m_N.Read(entry.NameOffset, record.Name);
        break;
    case kPhonetic:
        if (!checkRun(handle.LengthPhoneme)) {
            result |= locerr::GeneralError;
            break;
        }
        result |= m_SP.Read(handle.PhonemeIndex + languageOffset, entry);
        record.Language = static_cast<int16_t>(entry.Language);
        result |= m_P.Read(entry.NameOffset, record.PhonName);
        break;
    case kMultiWordStandard:
        // For multi-word types the language entry supplies just the language; the text comes from
        // multiWordOffset. The run length is not checked on this path.
        result |= m_SN.Read(handle.LanguageIndex + languageOffset, entry);
        record.Language = static_cast<int16_t>(entry.Language);
        result |= m_MN.Read(multiWordOffset, record.Name);
        break;
    case kMultiWordPhonetic:
        result |= m_MP.Read(multiWordOffset, record.PhonName);
        result |= m_SN.Read(handle.PhonemeIndex + languageOffset, entry);
        record.Language = static_cast<int16_t>(entry.Language);
        break;
    default:
        LogFormat(kChannel, loglevel::Error, "geoAccessHandle is: 0x%llX", geoHandle);
        return locerr::GeneralError;
    }
    if (result != locerr::NoError) {
        LogFormat(kChannel, loglevel::Error, "geoAccessHandle is: 0x%llX", geoHandle);
    }
    return result;
}

template <typename Level>
int32_t PrimaryDataAccess<Level>::Fill(Record& record, const Handle& handle, uint8_t languageOffset,
                                       uint32_t multiWordOffset, int32_t type) {
    if constexpr (std::is_same_v<Level, HNrLevel>) {
        (void)languageOffset;
        (void)multiWordOffset;
        (void)type;
        return FillHNr(record, handle);
    } else if constexpr (std::is_same_v<Level, TownLevel>) {
        return FillTown(record, handle, languageOffset, multiWordOffset, type);
    } else {
        const char* recordName = std::is_same_v<Level, RegionLevel>  ? "RegionPrimData"
                                 : std::is_same_v<Level, CityLevel>  ? "CityPrimData"
                                 : std::is_same_v<Level, City2Level> ? "City2PrimData"
                                                                     : "StreetPrimData";
        const auto geoHandle = static_cast<unsigned long long>(handle.GeoAccessHandle);
        if (languageOffset > handle.Length) {
            LogFormat(kChannel, loglevel::Error,
                      "Error filling %s the indices may be corrupt. nLanguageOffset: %d, "
                      "pLocHandle->Length: %d, GeoAccessHandle: 0x%llX",
                      recordName, languageOffset, handle.Length, geoHandle);
            return locerr::GeneralError;
        }
        LanguageEntry entry;
        int32_t result = m_SN.Read(handle.LanguageIndex + languageOffset, entry);
        if constexpr (std::is_same_v<Level, RegionLevel>) {
            // A region stops at the first failed read, while the levels below keep reading and
            // combine the codes.
            if (result != locerr::NoError) {
                return result;
            }
            record.Language = static_cast<int16_t>(entry.Language);
            // Clearing first keeps the name of an earlier fill from surviving a failed read.
            record.Name.Clear();
            // The region level has no MN file, so its multi-word offset points into N.
            if (type == kMultiWordStandard) {
                return m_N.Read(multiWordOffset, record.Name);
            }
            // Name types 1 to 5 pick slots 0 to 4 of the entry: the initial type 3 reads
            // NameOffset[2]. Type 0, or a value out of range, takes the name of the language entry
            // instead. The fill type plays no part here, so a phonetic request gets the same name.
            const uint32_t offset = m_nNameType >= 1 && m_nNameType <= kLastRegionNameType
                                        ? handle.NameOffset[m_nNameType - 1]
                                        : entry.NameOffset;
            return m_N.Read(offset, record.Name);
        } else {
            record.Language = static_cast<int16_t>(entry.Language);
            if constexpr (std::is_same_v<Level, City2Level>) {
                result |= m_N.Read(handle.PostcodeOffset, record.Postcode);
                result |= m_N.Read(handle.RepPostcodeOffset, record.RepPostcode);
            }
            if constexpr (std::is_same_v<Level, StreetLevel>) {
                result |= m_N.Read(handle.RepPostcodeOffset, record.RepPostcode);
            }
            switch (type) {
            case kStandard:
                return result | m_N.Read(entry.NameOffset, record.Name);
            case kPhonetic: {
                if constexpr (std::is_same_v<Level, CityLevel>) {
                    // Unequal run lengths on the city level are logged and the fill goes on; the
                    // check below decides whether the offset can be used.
                    if (handle.LengthPhoneme != handle.Length) {
                        LogFormat(kChannel, loglevel::Error,
                                  "(pLocHandle->LengthPhoneme != pLocHandle->Length):(%d != %d)",
                                  handle.LengthPhoneme, handle.Length);
                    }
                }
                // The check at the top covered the standard run only, and the phonetic run has a
                // length of its own.
                if (languageOffset > handle.LengthPhoneme) {
                    LogFormat(kChannel, loglevel::Error,
                              "Error filling %s the indices may be corrupt. nLanguageOffset: %d, "
                              "pLocHandle->LengthPhoneme: %d, GeoAccessHandle: 0x%llX",
                              recordName, languageOffset, handle.LengthPhoneme, geoHandle);
                    return locerr::GeneralError;
                }
                LanguageEntry phonetic;
                uint32_t first = 0;
                if constexpr (std::is_same_v<Level, StreetLevel>) {
                    first = handle.LanguageIndex; // one index serves both runs
                } else {
                    first = handle.PhonemeIndex;
                }
                // Only the name offset is taken from the phonetic entry; the record's language
                // remains that of the SN entry read above.
                result |= m_SP.Read(first + languageOffset, phonetic);
                return result | m_P.Read(phonetic.NameOffset, record.PhonName);
            }
            case kMultiWordStandard:
                return result | m_MN.Read(multiWordOffset, record.Name);
            case kMultiWordPhonetic:
                return result | m_MP.Read(multiWordOffset, record.PhonName);
            // An unknown type is an error on City2. City and Street return the result so far, with
            // the language set and no name read.
            default:
                if constexpr (std::is_same_v<Level, City2Level>) {
                    return locerr::GeneralError;
                }
                return result;
            }
        }
    }
}

int32_t RegionPrimaryDataAccess::SetRegionTypeRange(uint32_t type, int32_t first, int32_t last) {
    // The first call gives each type the range {0, 0}, so the table is complete however few types
    // are set later. It also makes the table non-empty, which stops LoadRegionTypeTable from
    // replacing ranges being built with those in the file.
    if (m_types.empty()) {
        for (uint32_t t = 0; t < kRegionTypeCount; ++t) {
            m_types.emplace(static_cast<uint8_t>(t), Range{0, 0});
        }
    }
    if (type < kRegionTypeCount && type < m_types.size()) {
        m_types[static_cast<uint8_t>(type)] = {first, last};
        return locerr::NoError;
    }
    return locerr::GeneralError;
}

int32_t RegionPrimaryDataAccess::LoadRegionTypeTable() {
    // A non-empty table counts as loaded. A failed read leaves it empty, so the next call tries
    // again.
    if (!m_types.empty()) {
        return locerr::NoError;
    }
    uint8_t bytes[kRegionTypeTableSize];
    const int32_t result = S().ReadHeaderExtension(bytes, kRegionTypeTableSize);
    if (result != locerr::NoError) {
        return result;
    }
    m_types = DecodeRegionTypeTable(bytes, kRegionTypeTableSize);
    return locerr::NoError;
}

int32_t RegionPrimaryDataAccess::WriteRegionTypeTable() {
    uint8_t bytes[kRegionTypeTableSize];
    EncodeRegionTypeTable(m_types, bytes);
    return S().WriteHeaderExtension(bytes, kRegionTypeTableSize);
}

int32_t RegionPrimaryDataAccess::GetRegionTypeRange(uint32_t type, Range& range) {
    if (const int32_t result = LoadRegionTypeTable(); result != locerr::NoError) {
        return result;
    }
    // The bound is tested before the cast, because a type of 258 would otherwise become 2 and find
    // another type's range.
    const auto found = type < 256 ? m_types.find(static_cast<uint8_t>(type)) : m_types.end();
    // An unknown type is reported as the empty range {0, 0} with NoError.
    range = found != m_types.end() ? found->second : Range{0, 0};
    return locerr::NoError;
}

int32_t RegionPrimaryDataAccess::FirstOfType(PrimaryDataResult<RegionLevel>*& result, uint32_t type,
                                             int32_t nameType) {
    // The code can be ignored: after a failed load the table is empty, the lookup finds nothing
    // and the caller gets EndOfRecords.
    LoadRegionTypeTable();
    const auto found = type < 256 ? m_types.find(static_cast<uint8_t>(type)) : m_types.end();
    if (found == m_types.end()) {
        return locerr::EndOfRecords;
    }
    m_nTypeCursor = found->second.first;
    // Handle entry 0 is the empty one, so a range starting at 0 means the type has no entries.
    if (m_nTypeCursor == 0) {
        return locerr::EndOfRecords;
    }
    // Fill reads the name type from the level and not from the result, so it has to be set before
    // the caller fills the record.
    m_nNameType = nameType;
    return GetRecord(static_cast<uint32_t>(m_nTypeCursor), 0, result);
}

int32_t RegionPrimaryDataAccess::NextOfType(PrimaryDataResult<RegionLevel>*& result, uint32_t type,
                                            int32_t nameType) {
    // For a range of 5 to 7, FirstOfType reads 5, two calls here read 6 and 7, and the third makes
    // the cursor 8 and ends the walk. The level has a single cursor, so two walks cannot be
    // interleaved, and the type must be the one given to FirstOfType.
    ++m_nTypeCursor;
    const auto found = type < 256 ? m_types.find(static_cast<uint8_t>(type)) : m_types.end();
    if (found == m_types.end() || found->second.second == 0 ||
        m_nTypeCursor > found->second.second) {
        return locerr::EndOfRecords;
    }
    m_nNameType = nameType;
    // ReadNext is given no index, so the walk relies on S going on from the entry read last;
    // reading other entries of S between two calls can break it.
    return ReadNextHandle(result);
}

int32_t RegionPrimaryDataAccess::ReadNextHandle(PrimaryDataResult<RegionLevel>*& result) {
    PrimaryDataResult<RegionLevel>& shared = Result();
    // The none entry is not preset here as it is in GetRecord, so the code has to be checked
    // before the handle is used.
    const int32_t code = S().ReadNext(shared.handle);
    shared.languageOffset = 0;
    result = &shared;
    return code;
}

bool City2PrimaryDataAccess::ReadHeaderFlag() {
    uint8_t flag = 0;
    if (S().ReadHeaderExtension(&flag, 1) != locerr::NoError) {
        return true;
    }
    // The other bits are ignored: a byte of 3 gives true, a byte of 2 false.
    return (flag & 1) != 0;
}

int32_t TownPrimaryDataAccess::Open(GeoAccessSource* source, bool readOnly, bool direct,
                                    std::array<uint8_t, 8>& flags, uint32_t options) {
    // The base Open is not virtual. A call through a reference to the base class runs that one and
    // leaves the cache unsized; GetLinkedIndex then still works, but reads S each time.
    const int32_t result = PrimaryDataAccess::Open(source, readOnly, direct, flags, options);
    const BufferedLocFile* file = S().File();
    m_linkCache.resize(file != nullptr ? file->GetRecordCount() : 0, kUnread);
    return result;
}

int32_t TownPrimaryDataAccess::GetLinkedIndex(uint32_t handleId) {
    // The size test comes first, since an index beyond the cache is looked up in S and its result
    // not stored.
    if (handleId < m_linkCache.size() && m_linkCache[handleId] != kUnread) {
        return m_linkCache[handleId];
    }
    TownHandle handle;
    if (S().Read(handleId, handle) != locerr::NoError) {
        // A failed read may have left something in the entry, so it is reset. The resulting 0 is
        // cached like a real value, and a later call does not try the read again.
        handle = TownHandle{};
    }
    const auto linked = static_cast<int32_t>(handle.LinkedIndex);
    if (handleId < m_linkCache.size()) {
        m_linkCache[handleId] = linked;
    }
    return linked;
}

int32_t TownPrimaryDataAccess::ResolveTownIndex(uint32_t handleId) {
    PrimaryDataResult<TownLevel>* result = nullptr;
    // This overwrites the level's shared result, unlike GetLinkedIndex. If the read fails, the
    // none entry has a PostcodeOffset of 0 and the caller gets its own handleId back.
    GetRecord(handleId, 0, result);
    return result->handle.PostcodeOffset == 0 ? static_cast<int32_t>(handleId)
                                              : static_cast<int32_t>(result->handle.LinkedIndex);
}

int32_t TownPrimaryDataAccess::GetExtraValue(uint32_t handleId) {
    PrimaryDataResult<TownLevel>* result = nullptr;
    GetRecord(handleId, 0, result);
    // After a failed read this is 0, from the none entry.
    return static_cast<int32_t>(result->handle.ExtraValue);
}

// The member functions are defined in this source file, and the header declares these class
// instantiations extern, so other sources link against the ones made here. A new level needs its
// line here and in the header.
template class PrimaryDataAccess<RegionLevel>;
template class PrimaryDataAccess<CityLevel>;
template class PrimaryDataAccess<City2Level>;
template class PrimaryDataAccess<StreetLevel>;
template class PrimaryDataAccess<HNrLevel>;
template class PrimaryDataAccess<TownLevel>;
// PositionCursor is defined here too and needs its own instantiation for each level.
template struct PrimaryDataResult<RegionLevel>;
template struct PrimaryDataResult<CityLevel>;
template struct PrimaryDataResult<City2Level>;
template struct PrimaryDataResult<StreetLevel>;
template struct PrimaryDataResult<HNrLevel>;
template struct PrimaryDataResult<TownLevel>;
