/*
 * Builds a small font and its metrics as text in memory, leaving it to the caller to store them.
 * Glyph programs are turned into number and operator bytes, encrypted one by one and placed in the
 * private part, which is then encrypted as a whole and written as hex digits between the plain
 * header and the closing zeros. The metrics text repeats the glyph's width and box by hand, so a
 * change to the outline must be made in both.
 */
#include "testing/writers/Type1FontWriter.h"

#include <cstdint>
#include <initializer_list>

namespace {

constexpr uint16_t kEexecKey = 55665;
constexpr uint16_t kCharstringKey = 4330;
constexpr uint16_t kC1 = 52845;
constexpr uint16_t kC2 = 22719;
// Must agree with the /lenIV entry in the private part, which tells the font reader how many bytes
// to drop from each decrypted glyph program.
constexpr int kLeadingBytes = 4;

// Charstring operators.
constexpr uint8_t kRlineto = 5;
constexpr uint8_t kClosepath = 9;
constexpr uint8_t kHsbw = 13;
constexpr uint8_t kEndchar = 14;
constexpr uint8_t kRmoveto = 21;

// Each cipher byte feeds the key for the next one, so the bytes must be handled in order. With key
// 4330 the first zero byte becomes 4330 >> 8 = 16; the key then moves to 48945, and the second
// becomes 191. The product stays below 2^32, so the unsigned 32-bit key cannot overflow before it
// is masked.
std::string Encrypt(const std::string& plain, uint16_t key) {
    uint32_t r = key;
    std::string out;
    for (const char ch : std::string(kLeadingBytes, '\0') + plain) {
        const auto c = static_cast<uint8_t>(static_cast<uint8_t>(ch) ^ (r >> 8));
        r = ((c + r) * kC1 + kC2) & 0xFFFF;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// Takes -1131 to 1131 only; the format's longer form for larger numbers is not produced. 0 becomes
// the byte 139, 500 becomes 248 136 (392 = 1 * 256 + 136) and -500 becomes 252 136.
void Number(std::string& out, int v) {
    if (v >= -107 && v <= 107) {
        out.push_back(static_cast<char>(v + 139));
    } else if (v >= 108 && v <= 1131) {
        out.push_back(static_cast<char>(((v - 108) >> 8) + 247));
        out.push_back(static_cast<char>((v - 108) & 0xFF));
    } else {
        const int w = -v - 108;
        out.push_back(static_cast<char>((w >> 8) + 251));
        out.push_back(static_cast<char>(w & 0xFF));
    }
}

// Numbers must stay below 1000 here, although Number itself takes more. Operands come before their
// operator: 0, 500, 1013 gives the bytes 139, 248 136, 13.
std::string Program(std::initializer_list<int> items) {
    // Items >= 1000 stand for operators (item - 1000); all others are numbers.
    std::string out;
    for (const int item : items) {
        if (item >= 1000)
            out.push_back(static_cast<char>(item - 1000));
        else
            Number(out, item);
    }
    return out;
}

// The length counts the encrypted bytes, leading ones included: the 5-byte .notdef program is
// announced as 9. RD reads exactly that many after a single space, so another space there would
// shift the glyph data.
std::string Glyph(const std::string& name, const std::string& program) {
    const std::string encrypted = Encrypt(program, kCharstringKey);
    return "/" + name + " " + std::to_string(encrypted.size()) + " RD " + encrypted + " ND\n";
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
        // Breaks the line after 32 bytes, that is 64 digits; the reader skips white space between
        // hex digits.
        if (i % 32 == 31)
            out.push_back('\n');
    }
    return out + "\n";
}

} // namespace

// The family also serves as a PostScript name and goes in unescaped, so it must hold no spaces,
// parentheses or slashes.
std::string Type1FontText(const std::string& family) {
    const std::string header = "%!PS-AdobeFont-1.0: " + family +
                               " 001.000\n"
                               "11 dict begin\n"
                               "/FontInfo 3 dict dup begin\n"
                               "/FamilyName (" +
                               family +
                               ") readonly def\n"
                               "/FullName (" +
                               family +
                               ") readonly def\n"
                               "/Weight (Regular) readonly def\n"
                               "end readonly def\n"
                               "/FontName /" +
                               family +
                               " def\n"
                               "/Encoding StandardEncoding def\n"
                               "/PaintType 0 def\n"
                               "/FontType 1 def\n"
                               "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
                               "/FontBBox {0 0 500 700} readonly def\n"
                               "currentdict end\n"
                               "currentfile eexec\n";
    const std::string notdef = Program({0, 500, 1000 + kHsbw, 1000 + kEndchar});
    // Starts at 0,0 and draws right 500, up 700 and left 500; closepath adds the fourth side.
    const std::string box =
        Program({0, 500, 1000 + kHsbw, 0, 0, 1000 + kRmoveto, 500, 0, 1000 + kRlineto, 0, 700,
                 1000 + kRlineto, -500, 0, 1000 + kRlineto, 1000 + kClosepath, 1000 + kEndchar});
    // The CharStrings dictionary is sized for the two glyphs, so adding one means raising that
    // count. RD and ND must be defined before the glyphs that use them.
    const std::string privatePart = "dup /Private 8 dict dup begin\n"
                                    "/RD{string currentfile exch readstring pop}executeonly def\n"
                                    "/ND{noaccess def}executeonly def\n"
                                    "/NP{noaccess put}executeonly def\n"
                                    "/lenIV 4 def\n"
                                    "/BlueValues [] def\n"
                                    "/MinFeature{16 16}def\n"
                                    "/password 5839 def\n"
                                    "2 index /CharStrings 2 dict dup begin\n" +
                                    Glyph(".notdef", notdef) + Glyph("A", box) +
                                    "end\nend\nreadonly put\nnoaccess put\n"
                                    "dup/FontName get exch definefont pop\n"
                                    "mark currentfile closefile\n";
    // The format ends with 512 zeros in plain text, here 8 lines of 64. The cleartomark after them
    // clears the stack down to the mark set at the end of the encrypted part.
    std::string zeros;
    for (int i = 0; i < 8; ++i)
        zeros += std::string(64, '0') + "\n";
    return header + Hex(Encrypt(privatePart, kEexecKey)) + zeros + "cleartomark\n";
}

// With the pair applied, "AA" advances 500 - 50 + 500 = 950 units instead of 1000.
std::string Type1MetricsText(const std::string& family) {
    return "StartFontMetrics 2.0\n"
           "FontName " +
           family +
           "\n"
           "FamilyName " +
           family +
           "\n"
           "StartCharMetrics 1\n"
           "C 65 ; WX 500 ; N A ; B 0 0 500 700 ;\n"
           "EndCharMetrics\n"
           "StartKernData\n"
           "StartKernPairs 1\n"
           "KPX A A -50\n"
           "EndKernPairs\n"
           "EndKernData\n"
           "EndFontMetrics\n";
}
