// Two searches at once, each on its own thread with its own database: the address fields
// preprocess with the preprocessor each thread hands them, so neither search preprocesses with
// the other's dictionaries.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "kernel/locating/index/AddressFields.h"
#include "testing/DictionaryTestSupport.h"

namespace {

// Preprocesses the same input many times through a preprocessor of the thread's own and counts
// the results that differ from the expected one.
int PreprocessRounds(DictionaryDb* db, const char* expected, int rounds) {
    CPreprocessor pre;
    pre.SetDictionaryDb(db);
    int wrong = 0;
    for (int i = 0; i < rounds; ++i) {
        CAddressStringField field;
        field.Init(nullptr, nullptr, 0, 0);
        field.Set(Utf8String::FromUtf8("Stra\xC3\x9F"
                                       "e"),
                  "", kTestGerman);
        field.Preprocess(&pre, 0x67);
        Utf8String text;
        field.GetProcessedText(text, false, kTestGerman);
        if (std::string(text.CStr()) != expected) {
            ++wrong;
        }
        db->ClearCaches();
    }
    return wrong;
}

} // namespace

TEST(PreprocessorThreads, EachThreadUsesItsOwnPreprocessor) {
    Database ss({}, {}, {{"\xC3\x9F", "ss", "57"}});
    Database sz({}, {}, {{"\xC3\x9F", "sz", "57"}});
    constexpr int kRounds = 300;
    int wrongSs = -1;
    int wrongSz = -1;
    std::thread first([&] { wrongSs = PreprocessRounds(&ss.db, "strasse", kRounds); });
    std::thread second([&] { wrongSz = PreprocessRounds(&sz.db, "strasze", kRounds); });
    first.join();
    second.join();
    EXPECT_EQ(wrongSs, 0);
    EXPECT_EQ(wrongSz, 0);
}
