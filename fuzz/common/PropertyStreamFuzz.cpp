// Random bytes as the record stream of a component's settings: loading must end, never read
// out of bounds, and every read must give a value of its kind or the default.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/settings/PropertyStore.h"
#include "fuzz/FuzzSeeds.h"
#include "platform/com/ComObject.h"
#include "platform/com/Stream.h"

namespace {

// Replays one fixed list of typed reads against whatever record stream Load is given. The fuzz
// entry point wraps the input bytes in a memory stream and calls Load, which has to reach the
// LoadProperties override for the checks to run. The derived seed class writes the same names with
// the same kinds through Save, so a name or kind changed in one list must change in the other.
class CFuzzSettings : public PropertyStore {
public:
    CFuzzSettings() : PropertyStore(nullptr) {}

protected:
    void SaveProperties() override {}
    void LoadProperties() override {
        // The same names several times, so the cyclic record search wraps around.
        for (int round = 0; round < 3; ++round) {
            ReadLong(ExtBSTR(u"Level"), 0);
            ReadDouble(ExtBSTR(u"Scale"), 0.0);
            ReadBool(ExtBSTR(u"On"), false);
            ReadByte(ExtBSTR(u"Byte"), 0);
            ExtBSTR text(u"default");
            ReadString(ExtBSTR(u"Name"), text);
            const int32_t length = text.Length();
            // The null test comes before the index, as a null text has no terminator to look at.
            if (length > 2048 || (text.Get() != nullptr && text.Get()[length] != 0)) {
                __builtin_trap();
            }
            RECT rect{1, 2, 3, 4};
            ReadRect(ExtBSTR(u"Rect"), rect);
            FontDescription font;
            ReadFont(ExtBSTR(u"Font"), font, FontDescription{});
            // The face name holds 32 units: a name of 31 characters fills 0 to 30 and leaves index
            // 31 for the terminator.
            if (font.lfFaceName[31] != 0) {
                __builtin_trap();
            }
        }
    }
    void GetSectionName(ExtBSTR& name) override { name = ExtBSTR(u"S"); }
    void GetDefaultFilePath(ExtBSTR& path) override { path = ExtBSTR(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ComPtr<IStream> input;
    input.Attach(SHCreateMemStream(data, static_cast<UINT>(size)));
    if (!input) {
        return 0;
    }
    ComPtr<CFuzzSettings> settings = MakeComObject<CFuzzSettings>();
    // Damaged, cut short or empty input must still load with S_OK; any other result counts as a
    // crash.
    if (static_cast<IPersistStream&>(*settings).Load(input.Get()) != S_OK) {
        __builtin_trap();
    }
    return 0;
}

namespace {

// The settings the target reads, written as a component saves them.
class CSeedSettings final : public CFuzzSettings {
protected:
    void SaveProperties() override {
        WriteLong(ExtBSTR(u"Level"), 7);
        WriteDouble(ExtBSTR(u"Scale"), 2.5);
        WriteBool(ExtBSTR(u"On"), true);
        WriteByte(ExtBSTR(u"Byte"), 200);
        WriteString(ExtBSTR(u"Name"), ExtBSTR(u"Stra\u00DFe"));
        WriteRect(ExtBSTR(u"Rect"), -1, 2, 300, 400);
        FontDescription font{};
        font.lfHeight = -12;
        font.lfWeight = 700;
        // Six units are the five letters and the terminator; the rest stays zero from the braces
        // above.
        std::copy_n(u"Arial", 6, font.lfFaceName);
        WriteFont(ExtBSTR(u"Font"), font);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (fuzzseeds::Folder().empty()) {
        return 0;
    }
    ComPtr<IStream> output;
    output.Attach(SHCreateMemStream(nullptr, 0));
    ComPtr<CSeedSettings> settings = MakeComObject<CSeedSettings>();
    static_cast<IPersistStream&>(*settings).Save(output.Get(), TRUE);
    std::string bytes(8192, '\0');
    ULONG got = 0;
    // Saving leaves the position behind the last record, so without going back the read would
    // return nothing.
    output->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr);
    output->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
    // Cuts the buffer to the bytes really read, or the seed would end in a long run of zeros.
    bytes.resize(got);
    fuzzseeds::Write({bytes});
    return 0;
}
