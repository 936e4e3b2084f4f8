// Random bytes as Base64 text, as number and boolean texts, and as UTF-8 for the character
// operations of Utf8String, which step over sequences that may be cut short or invalid.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/text/AnsiString.h"
#include "common/text/Base64.h"
#include "common/text/StringSplitter.h"
#include "common/text/Utf8String.h"
#include "common/text/Utf8Tokenizer.h"
#include "common/text/WideString.h"
#include "fuzz/FuzzSeeds.h"

// Puts one input through three groups of calls: a Base64 round trip, number and boolean parsing
// with splitting, and the Utf8String operations with their conversions. Only the round trip
// compares results; the other calls drop theirs, so they show a fault only by crashing or by a bad
// memory access.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const char* text = bytes.c_str(); // the strings stop at the first zero byte

    AnsiString ansi(text);
    std::unique_ptr<uint8_t[]> decoded;
    uint32_t length = 0;
    if (Base64Decode(ansi, decoded, length) && length != 0) {
        AnsiString encoded;
        std::unique_ptr<uint8_t[]> again;
        uint32_t againLength = 0;
        // Decoded bytes are compared, not texts, so input spelled differently from the encoder's
        // output still passes. The length test must precede memcmp, which would otherwise read
        // past a shorter buffer.
        if (!Base64Encode(decoded.get(), length, encoded) ||
            !Base64Decode(encoded, again, againLength) || againLength != length ||
            std::memcmp(again.get(), decoded.get(), length) != 0) {
            __builtin_trap();
        }
    }
    double value = 0;
    ansi.ParseDouble(value, true);
    ansi.ToInt(0);
    ansi.ToBool(false);
    StringSplitter splitter;
    splitter.Split(ansi, size != 0 ? text[0] : ',');

    Utf8String utf8 = Utf8String::FromUtf8(text);
    const int32_t characters = utf8.Length();
    // Runs one index past the last character on purpose, to try the end of the text.
    for (int32_t i = 0; i <= characters; ++i) {
        utf8.CharAt(i);
    }
    utf8.CharAt(characters / 2);
    // The start is 0 to 4, for example 4 for 9 bytes, and can lie past the end of a short text.
    const Utf8String separator = utf8.Mid(static_cast<int32_t>(size % 5), 1);
    int32_t position = 0;
    utf8.Find(separator, false, 1, position);
    utf8.Find(separator, true, 1, position);
    utf8.FindOneOf(separator, 0, position);
    utf8.FindNotOneOf(separator, 0, position);
    utf8.Token(2, separator);
    utf8.Reversed();
    utf8.Mid(characters / 3, characters / 2);
    utf8.ReplaceAll(separator, Utf8String("--"));
    // The lone byte A7 is a UTF-8 continuation byte without a lead byte, so the separator itself
    // is invalid.
    Utf8Tokenizer tokenizer(separator.IsEmpty() ? nullptr : "\xA7");
    tokenizer.Split(utf8);
    // The index uses the count taken before ReplaceAll. The new character needs three bytes, so
    // the text may change size.
    utf8.SetCharAt(characters / 2, 0x20AC);

    WideString wide = WideString::FromUtf8(utf8);
    AnsiString narrowed(wide);
    Utf8String lowered(utf8);
    lowered.MakeLowerUnicode();
    lowered.ToWide();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The last text ends in a lead byte whose continuation is cut off.
    fuzzseeds::Write({"SGVsbG8=", "1,2;3 true", " -12.5e3 ",
                      "Stra\xC3\x9F"
                      "e\xE2\x82\xAC\xC3"});
    return 0;
}
