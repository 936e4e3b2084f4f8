#include "kernel/locating/index/ConnectorConsistency.h"

#include "common/log/LogClient.h"
#include "kernel/locating/index/LocatingError.h"
#include "kernel/locating/index/MultiWordIndex.h"

namespace {
constexpr const char* kChannel = "ZudoradaZev";
constexpr uint16_t kUnknownLanguage = 57;
} // namespace

int32_t CheckMultiWordConsistency(const char* relationKey, ListFile& lists, MultiWordIndex& index) {
    const uint32_t count = lists.RecordCount();
    if (count == 0) {
        return 0;
    }
    IndexConnection* target = index.Connection();
    const bool phonetic = index.DataCode() == multiword::kPhoneticData;
    int32_t errors = 0;
    int32_t examined = 0;
    // Record 0 is the file's empty first record; its index record 0 has no postings.
    for (uint32_t i = 0; i < count; ++i) {
        ListRecord list;
        if (lists.Read(i, list) != 0) {
            list = ListRecord{kUnknownLanguage, 0, 0};
        }
        for (uint32_t j = list.firstIndex; j <= list.lastIndex; ++j) {
            IndexWordRecord word;
            if (index.Words().Read(j, word) != 0) {
                word = IndexWordRecord{};
            }
            uint32_t handle = 0;
            // The cursor starts on the first posting whatever the last one says; a damaged
            // record whose last posting lies before its first holds none.
            const bool holdsPostings = word.first <= word.second;
            for (int32_t rc = holdsPostings ? index.FirstPosting(word, handle)
                                            : locerr::EndOfRecords;
                 rc == 0; rc = index.NextPosting(word, handle)) {
                ++examined;
                Utf8String name;
                uint16_t language = kUnknownLanguage;
                if (target == nullptr ||
                    target->ReadKey(handle, word.head[0], phonetic, name, language) != 0) {
                    language = kUnknownLanguage;
                }
                if (language == list.language) {
                    continue;
                }
                if (errors == 0) {
                    LogFormat(kChannel, loglevel::Error, "Connector %s Inkonsistent:", relationKey);
                }
                LogFormat(kChannel, loglevel::Error,
                          "  Index %d in *.LST -> Language %d. Datensatz %d in *.IDX verweist mit "
                          "LanguageOffset %d auf HandleID %d. Dieser Datensatz hat Language %d "
                          "(Name %s)",
                          static_cast<int>(i), static_cast<int>(list.language), static_cast<int>(j),
                          static_cast<int>(word.head[0]), static_cast<int>(handle),
                          static_cast<int>(language), name.CStr() != nullptr ? name.CStr() : "");
                ++errors;
            }
            if (j == list.lastIndex) {
                break; // the last index may be the largest 24-bit number
            }
        }
    }
    if (errors > 0) {
        LogFormat(kChannel, loglevel::Error, "%d Errors (of %d, %2.4f%%) in Index %s.", errors,
                  examined, static_cast<double>(errors) * 100.0 / static_cast<double>(examined),
                  relationKey);
        return locerr::IncompatibleFormat;
    }
    return 0;
}
