#pragma once
// The connection of an entry index to its target address level: reads a target record through
// the level's shared result, fills its names in the indexed language variant and lets the
// index's address field turn the record into its key (the field's processed text, phonetic for
// a phonetic index, after the same dictionary steps as a search key). Without a field the
// record's name is the key as it stands. The field preprocesses with the database's
// preprocessor, the one its index searches with.
//
// Codes: the level's reads and fills (AddressLevels.h) and the field's GetProcessedText. The
// level, the field and the preprocessor are borrowed and must outlive the connection; the field is
// shared, so its key is read before another record is handed to it. One thread at a time.

#include <type_traits>

#include "kernel/locating/index/AddressFields.h"
#include "kernel/locating/index/AddressLevels.h"
#include "kernel/locating/index/EntryIndex.h"

template <typename Level> class LevelConnection : public IndexConnection {
public:
    LevelConnection(PrimaryDataAccess<Level>& level, CAddressField* field,
                    CPreprocessor* preprocessor)
        : m_level(level), m_pField(field), m_pPreprocessor(preprocessor) {}

    int32_t ReadKey(uint32_t handleId, uint8_t languageOffset, bool phonetic, Utf8String& key,
                    uint16_t& language) override {
        if constexpr (std::is_same_v<Level, HNrLevel>) {
            (void)handleId;
            (void)languageOffset;
            (void)phonetic;
            (void)key;
            (void)language;
            return locerr::FeatureNotSupported;
        } else {
            typename Level::Record record;
            if (const int32_t code = FillRecord(handleId, languageOffset, phonetic, record);
                code != 0) {
                return code;
            }
            language = static_cast<uint16_t>(record.Language);
            if (m_pField == nullptr) {
                key = record.Name;
                return 0;
            }
            m_pField->Clear();
            record.Accept(*m_pField);
            // A name's key is made as the search key of a query is (MakeSearchKey): the stored
            // name, already in the search's form, split into its words and run through the
            // dictionary steps.
            if (m_pField->IsStringField()) {
                m_pField->Preprocess(m_pPreprocessor,
                                     ppsSPLITWORDS | (phonetic ? indexsearch::kPhoneticKeySteps
                                                               : indexsearch::kKeySteps));
            }
            return m_pField->GetProcessedText(key, phonetic, language);
        }
    }

    int32_t ReadRange(uint32_t handleId, uint8_t flag, HNrPrimData& range) override {
        if constexpr (std::is_same_v<Level, HNrLevel>) {
            return FillRecord(handleId, flag, false, range);
        } else {
            (void)handleId;
            (void)flag;
            (void)range;
            return locerr::FeatureNotSupported;
        }
    }

    // The standard names hold the words of the standard multi-word data, the phonetic names
    // those of the phonetic data.
    int32_t ReadWord(uint32_t offset, bool phonetic, Utf8String& text) override {
        return phonetic ? m_level.P().Read(offset, text) : m_level.N().Read(offset, text);
    }

    int32_t LevelId() const override { return Level::kId; }

    void DumpRecord(uint32_t handleId, const char* prefix) override {
        typename Level::Record record;
        FillRecord(handleId, 0, true, record);
        record.Dump(prefix, 0);
    }

private:
    static constexpr int32_t kStandardFill = 1;
    static constexpr int32_t kPhoneticFill = 2;

    int32_t FillRecord(uint32_t handleId, uint8_t languageOffset, bool phonetic,
                       typename Level::Record& record) {
        PrimaryDataResult<Level>* result = nullptr;
        if (const int32_t code = m_level.GetRecord(handleId, languageOffset, result); code != 0) {
            return code;
        }
        const int32_t code = m_level.Fill(record, result->handle, languageOffset, 0, kStandardFill);
        if (code != 0 || !phonetic || std::is_same_v<Level, HNrLevel> ||
            std::is_same_v<Level, RegionLevel>) {
            return code;
        }
        return m_level.Fill(record, result->handle, languageOffset, 0, kPhoneticFill);
    }

    PrimaryDataAccess<Level>& m_level;
    CAddressField* m_pField;
    CPreprocessor* m_pPreprocessor;
};
