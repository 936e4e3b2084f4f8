#pragma once

// Where the formatting engine takes its arguments from. The engine parses the whole format
// first and then reads every argument exactly once, in argument-index order, with the read
// that matches the kind its directive asks for. The public entry points read a va_list;
// tests and the fuzz target can supply arguments that are always of the kind asked for.

#include <cstddef>
#include <cstdint>

namespace text {

class FormatArguments {
public:
    virtual int32_t ReadInt32() = 0;              // integers and characters: an int
    virtual int32_t ReadParameter() = 0;          // width, precision, base and size: an int
    virtual int64_t ReadInt64() = 0;              // "ll", "q", "j", "I64", a size argument above 4
    virtual size_t ReadSize() = 0;                // "z"
    virtual ptrdiff_t ReadPtrdiff() = 0;          // "t"
    virtual double ReadDouble() = 0;              // every floating conversion
    virtual const char* ReadNarrowString() = 0;   // "s", "hs", "hhs"
    virtual const char16_t* ReadWideString() = 0; // "ls", "ws", "S"
    virtual const void* ReadPointer() = 0;        // "p"

protected:
    ~FormatArguments() = default;
};

// FormatToBuffer over an argument source.
int32_t FormatWithArguments(char* buffer, size_t size, const char* format,
                            FormatArguments& arguments, bool utf8Mode);

} // namespace text
