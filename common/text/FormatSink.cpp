/*
 * Writes string and character fields into a sink: quotes outside, space padding inside them, then
 * the text, escaped byte by byte when the alternative flag is set. Both field writers share
 * PutBody and differ in how they count width.
 */
#include "common/text/FormatSink.h"

#include <cstring>

#include "common/text/FormatDirective.h"

namespace text {

namespace {

bool IsPrintable(unsigned char b) {
    return b >= 0x20 && b < 0x7F;
}

void PutEscaped(FormatSink& sink, const char* text, size_t length) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (size_t i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\\') {
            sink.Put("\\\\", 2);
        } else if (IsPrintable(b)) {
            sink.Put(static_cast<char>(b));
        } else if (b >= 7 && b <= 13) {
            // Bytes 7 to 13 index the letters directly: a newline, 10, takes index 3 and gives \n.
            sink.Put('\\');
            sink.Put("abtnvfr"[b - 7]);
        } else {
            // Four bytes without a terminator, hence the explicit length; byte 0x1B gives \x1b.
            const char escape[4] = {'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
            sink.Put(escape, 4);
        }
    }
}

void PutBody(FormatSink& sink, const char* text, size_t length, const FormatDirective& directive) {
    if ((directive.flags & fmtAlternative) != 0) {
        PutEscaped(sink, text, length);
    } else {
        sink.Put(text, length);
    }
}

} // namespace

void WriteStringField(FormatSink& sink, const char* text, size_t length,
                      const FormatDirective& directive) {
    FormatDirective field = directive;
    if (text == nullptr) {
        text = "(null)";
        length = 6;
        // Only width and quotes are dropped, so a precision of 3 still cuts this to "(nu".
        field.width = 0;
        field.flags &= ~fmtQuote;
    }
    if (field.precision >= 0 && length > static_cast<size_t>(field.precision)) {
        length = static_cast<size_t>(field.precision);
    }
    // Counted after the cut but before escaping and without the quotes: abc in width 5 gets two
    // spaces.
    const uint64_t pad =
        field.width > 0 && static_cast<size_t>(field.width) > length ? field.width - length : 0;
    const bool quote = (field.flags & fmtQuote) != 0;
    const bool left = (field.flags & fmtLeftAdjust) != 0;
    if (quote) {
        sink.Put('"');
    }
    if (!left) {
        sink.Repeat(' ', pad);
    }
    PutBody(sink, text, length, field);
    if (left) {
        sink.Repeat(' ', pad);
    }
    if (quote) {
        sink.Put('"');
    }
}

void WriteCharField(FormatSink& sink, const char* bytes, size_t length,
                    const FormatDirective& directive) {
    // A character counts as one position whatever its length, so three bytes in width 4 still get
    // three spaces.
    const uint64_t pad = directive.width > 1 ? directive.width - 1 : 0;
    const bool quote = (directive.flags & fmtQuote) != 0;
    const bool left = (directive.flags & fmtLeftAdjust) != 0;
    if (quote) {
        sink.Put('"');
    }
    if (!left) {
        sink.Repeat(' ', pad);
    }
    PutBody(sink, bytes, length, directive);
    if (left) {
        sink.Repeat(' ', pad);
    }
    if (quote) {
        sink.Put('"');
    }
}

} // namespace text
