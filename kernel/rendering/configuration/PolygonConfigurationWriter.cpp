// Writing the area settings, with the comments that explain their keys, into an ini document.

#include "common/ini/IniDocument.h"
#include "common/text/Base64.h"
#include "kernel/rendering/MapProjection.h"
#include "kernel/rendering/configuration/ConfigurationLists.h"
#include "kernel/rendering/configuration/PolygonConfiguration.h"
#include "kernel/rendering/engines/ImageLoading.h"

#include <string>

namespace {

// 100 / 255, the step from a stored transparency byte to the percentage in the file: 255 gives
// 100, 51 gives 20.
constexpr double kByteToPercent = 0.39215686274509803;

AnsiString Key(int number) {
    return AnsiString(static_cast<int32_t>(number));
}

// Looks up the comment for key i. A list shorter than the settings array, or an empty one, gives
// an empty comment instead of a read past its end, so the key itself is still written.
AnsiString NameOf(const std::vector<AnsiString>& names, int i) {
    return i >= 0 && static_cast<size_t>(i) < names.size() ? names[static_cast<size_t>(i)]
                                                           : AnsiString();
}

// Lines ";" + each line, each ended by "\n".

const char* const kCrLf = "\r\n";

} // namespace

// Writes the pattern of each type into the given section, either as one key with a file name or as
// a run of numbered Base64 keys. The caller passes the full section name and has already added the
// section with its explanation.
void PolygonConfigurationImpl::WritePatterns(IniDocument& document,
                                             const std::vector<AnsiString>& names,
                                             const AnsiString& section) const {
    for (size_t i = 0; i < m_pattern.size(); ++i) {
        const Bitmap24* bitmap = m_pattern[i].get();
        // A type without a bitmap, or with one that holds no pixels, leaves no key at all; its
        // index is skipped, so the keys of the other types keep their numbers.
        if (bitmap == nullptr || bitmap->GetPixels() == nullptr) {
            continue;
        }
        const int type = static_cast<int>(i);
        // The bitmaps made for patterns carry no file name, so every one is written as the
        // Base64 text of a BMP image of its pixels.
        if (bitmap->GetPath().Length() > 0 && !m_patternsAsBase64) {
            document.SetString(Key(type), AnsiString(bitmap->GetPath()), NameOf(names, type),
                               section);
            continue;
        }
        // The cast comes before the multiplication, so the product is formed in size_t. The span
        // below takes width * height entries, one 32-bit value per pixel with no padding between
        // rows.
        const size_t count = static_cast<size_t>(bitmap->GetWidth()) * bitmap->GetHeight();
        const std::vector<uint8_t> image =
            EncodeBmp24(std::span<const uint32_t>(bitmap->GetPixels(), count), bitmap->GetWidth(),
                        bitmap->GetHeight());
        AnsiString text;
        // A failed encoding drops only this type's pattern; the loop goes on with the next type
        // and nothing is reported.
        if (!Base64Encode(image.data(), static_cast<uint32_t>(image.size()), text)) {
            continue;
        }
        const std::string all(text.CStr(), static_cast<size_t>(text.Length()));
        size_t start = 0;
        // Cuts the encoded text at its line breaks, one key per line. For "AB\nCD" (size 5) the
        // first pass takes 0 to 2 and moves start to 3, the second finds no break, takes 3 to 5
        // and moves start to 6, which ends the loop. Because the test is <=, an empty text still
        // gives one key with an empty value, and so does the end of a text that closes with a
        // break.
        for (int line = 0; start <= all.size(); ++line) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos) {
                end = all.size();
            }
            // Type 1 gives the keys 1-b64-0, 1-b64-1 and so on. The second number keeps the order
            // of the pieces, which must be joined in that order to get the image back.
            document.SetString(AnsiString::FormatNew("%d-b64-%d", type, line),
                               AnsiString(all.substr(start, end - start).c_str()), "", section);
            start = end + 1;
        }
    }
}

// Writes one section per setting, then the main section with the single values. Sections of
// features switched off in the constructor are left out entirely. The object and its derived
// per-scale state stay untouched: the stored colours are written, not the dimmed ones.
void PolygonConfigurationImpl::Write(IniDocument& document, const AnsiString& name,
                                     const std::vector<AnsiString>& names,
                                     const AnsiString& suffix) const {
    const std::string n(name.CStr(), static_cast<size_t>(name.Length()));
    const std::string sfx(suffix.CStr(), static_cast<size_t>(suffix.Length()));
    // Puts a section name together: name "background", infix ".hatch" and suffix ".x" give
    // "config.background.hatch.x". An empty infix gives the main section.
    auto section = [&](const std::string& infix) {
        return AnsiString(("config." + n + infix + sfx).c_str());
    };
    // Bounds the colour loop only. The setters append to each array on its own, so the arrays can
    // differ in length and the loops further down take the size of the array they write.
    const int types = static_cast<int>(m_color.size());

    AnsiString s = section(".colorbytype");
    document.AddSection(s, AnsiString(("; COLORS OF " + n + " " + kCrLf + ";").c_str()));
    for (int i = 0; i < types; ++i) {
        // Colours are written as decimal numbers of the colour reference, blue in the high byte:
        // pure red 0x000000FF becomes 255, pure blue 0x00FF0000 becomes 16711680.
        document.SetLong(Key(i), static_cast<int32_t>(m_color[static_cast<size_t>(i)]),
                         NameOf(names, i), s);
    }
    if (m_hasFrames) {
        // This infix has no leading dot, so the name "background" gives
        // "config.backgroundframe.colorbytype".
        s = section("frame.colorbytype");
        document.AddSection(s, AnsiString((std::string("; COLORS FOR BORDER LINES") + kCrLf +
                                           "; Currently the color of border lines can only be "
                                           "set for the buildings types: 11, 12, 13, 14, 15, 17, "
                                           "18, 19" +
                                           kCrLf + ";")
                                              .c_str()));
        for (int i = 0; i < static_cast<int>(m_frameColor.size()); ++i) {
            document.SetLong(Key(i), static_cast<int32_t>(m_frameColor[static_cast<size_t>(i)]),
                             NameOf(names, i), s);
        }
    }
    if (m_hasHatching) {
        s = section(".hatchcolor");
        document.AddSection(
            s, AnsiString((std::string("; SET COLOR OF HATCHINGS") + kCrLf + ";").c_str()));
        for (int i = 0; i < static_cast<int>(m_hatchColor.size()); ++i) {
            document.SetLong(Key(i), static_cast<int32_t>(m_hatchColor[static_cast<size_t>(i)]),
                             NameOf(names, i), s);
        }
        s = section(".hatch");
        std::string comment;
        for (const char* line :
             {"; CONFIGURE HATCHINGS",
              "; The last digit of number, width and regions displays the area type.",
              "; There are 7 values possible in the range from 0 to 6 ", "; 0 No hatch",
              "; 1 Horizontal hatch", "; 2 Vertical hatch",
              "; 3 45-degree downward left-to-right hatch",
              "; 4 45-degree upward left-to-right hatch", "; 5 Horizontal and vertical crosshatch",
              "; 6 45-degree crosshatch"}) {
            comment += line;
            comment += kCrLf;
        }
        comment += ";";
        document.AddSection(s, AnsiString(comment.c_str()));
        for (int i = 0; i < static_cast<int>(m_hatchStyle.size()); ++i) {
            document.SetLong(Key(i), m_hatchStyle[static_cast<size_t>(i)], NameOf(names, i), s);
        }
    }
    // Shared by the area and the hatch transparency sections; only the title line differs.
    auto alphaComment = [](const char* title) {
        return AnsiString((std::string(title) + kCrLf + ";Alphablending values in percent" + kCrLf +
                           ";0% means the color is opaque" + kCrLf +
                           ";100% means the color is not visible" + kCrLf)
                              .c_str());
    };
    s = section(".alphablending");
    document.AddSection(s, alphaComment("; CONFIGURE ALPHA BLENDING"));
    for (int i = 0; i < static_cast<int>(m_alpha.size()); ++i) {
        // The percentage is rounded to a whole number, so neighbouring bytes can fall together:
        // 127 (49.8) and 128 (50.2) are both written as 50. A byte value is therefore not always
        // restored exactly from the file.
        document.SetLong(
            Key(i), MapProjection::RoundHalfAway(m_alpha[static_cast<size_t>(i)] * kByteToPercent),
            NameOf(names, i), s);
    }
    if (m_hasHatching) {
        s = section(".hatch.alphablending");
        document.AddSection(s, alphaComment("; CONFIGURE ALPHA BLENDING FOR HATCH LINES"));
        for (int i = 0; i < static_cast<int>(m_hatchAlpha.size()); ++i) {
            document.SetLong(
                Key(i),
                MapProjection::RoundHalfAway(m_hatchAlpha[static_cast<size_t>(i)] * kByteToPercent),
                NameOf(names, i), s);
        }
    }
    // The keys here are category numbers, not area types, so the type names do not apply and the
    // key comments stay empty.
    if (m_hasThresholdByCategory) {
        s = section(".thresholdbycategory");
        for (int c = 0; c < static_cast<int>(m_thresholdByCategory.size()); ++c) {
            document.SetDouble(Key(c), m_thresholdByCategory[static_cast<size_t>(c)], "", s);
        }
    }
    s = section(".threshold");
    document.AddSection(s,
                        AnsiString((configlists::UpperAscii("; GENERAL VISIBILITY OF " + n + "S ") +
                                    std::string(kCrLf) + ";")
                                       .c_str()));
    // Despite the section's name these are on/off switches, not scales; the flags are stored as
    // bytes and turned into bool here.
    for (int i = 0; i < static_cast<int>(m_visible.size()); ++i) {
        document.SetBool(Key(i), m_visible[static_cast<size_t>(i)] != 0, NameOf(names, i), s);
    }
    if (m_hasNameThresholdByCategory) {
        s = section(".namethresholdbycategory");
        for (int c = 0; c < static_cast<int>(m_nameThresholdByCategory.size()); ++c) {
            document.SetDouble(Key(c), m_nameThresholdByCategory[static_cast<size_t>(c)], "", s);
        }
    }
    if (m_hasNames) {
        s = section(".namethreshold");
        document.AddSection(
            s,
            AnsiString((std::string("; VISIBILITY OF ") + configlists::UpperAscii(n) + "S" + kCrLf +
                        "; Sets the scale below which a background name is visible." + kCrLf + ";")
                           .c_str()));
        for (int i = 0; i < static_cast<int>(m_nameThreshold.size()); ++i) {
            document.SetDouble(Key(i), m_nameThreshold[static_cast<size_t>(i)], NameOf(names, i),
                               s);
        }
    }
    if (m_hasPatterns) {
        s = section(".patternbytype");
        const std::string comment =
            ";\n" +
            configlists::MarkerLines(
                {"CONFIGURE BACKGROUND PATTERNS AS BITMAPS",
                 "There are two possibilities to configure background patterns:",
                 "1. Patterns could be given directly as bitmaps (bmp). In this case the pattern "
                 "could",
                 "   be read directly. The syntax is key=filename like 1=wald.bmp The file should "
                 "be located",
                 "   in the same directory as the executable, or the name including path could be "
                 "set in the",
                 "   kxRenderer API (CRenderConfiguration::ReadConfig(..).",
                 "2. The bitmap pattern could be base64 encoded (transformed to an ASCII string) "
                 "and ",
                 "   then directly written to the configuration file. Here the syntax:",
                 "   1-b64-key=string must be used. ",
                 "   Example: "
                 "1-b64-0="
                 "Qk0WCwAAAAAAADYAAAAoAAAAIAAAAB0AAAABABgAAAAAAOAKAADEDgAAxA4AAAAAAAAAAAAAsOvC "}) +
            ";\n";
        // Added even when no type has a pattern, so the section then holds the explanation without
        // keys.
        document.AddSection(s, AnsiString(comment.c_str()));
        WritePatterns(document, names, s);
    }
    // The main section is not added with a heading of its own; the explanations go with the single
    // keys instead. A configuration with neither names nor frames writes nothing to it here.
    const AnsiString main = section("");
    if (m_hasNames) {
        document.SetLong(
            "font", m_font,
            AnsiString((";\n" +
                        configlists::MarkerLines(
                            {"The font index, which is listed in the section [config.fontmap].",
                             "This font is used for all background names."}) +
                        ";\n")
                           .c_str()),
            main);
    }
    if (m_hasFrames) {
        document.SetLong(
            "BuildingFrameSize", m_buildingFrameSize,
            AnsiString(
                (std::string("; The width of frame. The frame is supported only for buildings in "
                             "the *.bdg files.") +
                 kCrLf +
                 "; List of building types, which support the frame: 11, 12, 13, 14, 15, "
                 "17, 18, 19")
                    .c_str()),
            main);
    }
}
