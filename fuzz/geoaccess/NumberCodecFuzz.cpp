// Arbitrary bytes through every read of ReaderHelper, chosen by a selector byte; every number
// that decodes is written again and must read back to itself in the size the size functions
// give. Attribute modes that carry a value must round-trip it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/text/Utf8String.h"
#include "fuzz/FuzzSeeds.h"
#include "kernel/geoaccess/ReaderHelper.h"
#include "kernel/geoaccess/WriterHelper.h"
#include "platform/com/Guid.h"

namespace {

// Ends the process instead of using assert, so the checks also hold in builds with NDEBUG and the
// fuzzer keeps the failing input as a crash.
void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Calls write twice: first on a writer without a buffer, which only counts bytes, then on a buffer
// of just that length. The callback must therefore write the same bytes both times.
template <typename Write, typename Read>
void RoundTrip(int32_t expectedSize, Write write, Read read) {
    CWriterHelper sizing;
    write(sizing);
    // A negative expected size becomes a huge unsigned number here and fails as well.
    Require(sizing.Offset() == static_cast<uint64_t>(expectedSize));
    std::vector<uint8_t> bytes(static_cast<size_t>(sizing.Offset()));
    CWriterHelper writer(bytes.data(), bytes.size());
    Require(write(writer) == 0);
    ReaderHelper reader(bytes.data(), bytes.size());
    Require(read(reader));
    // An equal value is not enough: the read must also use up every byte written.
    Require(reader.Offset() == bytes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    ReaderHelper reader(data + 1, size - 1);
    uint8_t selector = data[0];
    // Each turn takes one value and then one selector byte, so a single input chains many reads at
    // shifting offsets.
    while (!reader.IsPastEnd() && reader.Remaining() != 0) {
        const size_t before = reader.Offset();
        // Remainders 7, 8 and 9 share the attribute read. The selector's higher bits pick variants
        // inside a case: 23 (0x17) gives case 3 with bit 0x10 set, 13 (0x0D) gives case 3 without
        // it.
        switch (selector % 10) {
        case 0: {
            uint64_t v = 0;
            if (reader.ReadUnsignedLeb(v) == 0) {
                RoundTrip(
                    CWriterHelper::UnsignedLebSize(v),
                    [&](CWriterHelper& w) { return w.WriteUnsignedLeb(v); },
                    [&](ReaderHelper& r) {
                        uint64_t back = 0;
                        return r.ReadUnsignedLeb(back) == 0 && back == v;
                    });
            }
            break;
        }
        case 1: {
            int64_t v = 0;
            if (reader.ReadSignedLeb(v) == 0) {
                RoundTrip(
                    CWriterHelper::SignedLebSize(v),
                    [&](CWriterHelper& w) { return w.WriteSignedLeb(v); },
                    [&](ReaderHelper& r) {
                        int64_t back = 0;
                        return r.ReadSignedLeb(back) == 0 && back == v;
                    });
            }
            break;
        }
        case 2: {
            uint64_t v = 0;
            if (reader.Read31Plus7(v) == 0) {
                RoundTrip(
                    CWriterHelper::Leb31Plus7Size(v),
                    [&](CWriterHelper& w) { return w.Write31Plus7(v); },
                    [&](ReaderHelper& r) {
                        uint64_t back = 0;
                        return r.Read31Plus7(back) == 0 && back == v;
                    });
            }
            break;
        }
        case 3: {
            int32_t v = 0;
            uint32_t u = 0;
            // The 32-bit overloads are only run; their results and values are not checked.
            if (selector & 0x10) {
                reader.ReadSignedLeb(v);
            } else {
                reader.ReadUnsignedLeb(u);
            }
            break;
        }
        case 4: {
            GUID g{};
            if (reader.ReadGuid(g) == 0) {
                RoundTrip(
                    CWriterHelper::GuidSize(g, ekLeb31Plus7),
                    [&](CWriterHelper& w) { return w.WriteGuid(g); },
                    [&](ReaderHelper& r) {
                        GUID back{};
                        return r.ReadGuid(back) == 0 && back == g;
                    });
            }
            break;
        }
        case 5: {
            Utf8String text;
            // The second argument lies 0 to 15 bytes ahead of the current offset, and so possibly
            // behind the end of the data. Selector 0x55 (85) gives 5.
            reader.ReadString(text, reader.Offset() + (selector >> 4));
            break;
        }
        case 6: {
            uint16_t a = 0;
            uint16_t b = 0;
            if (selector & 0x10) {
                reader.Read12BitPair(a, b);
            } else {
                reader.ReadUInt16Pair(a, b);
            }
            break;
        }
        default: {
            // Modes run from 0 to 20, so both neighbours of the valid range 1 to 19 are tried:
            // selector 147 gives mode 0, 167 gives mode 20.
            const int32_t mode = selector % 21;
            int32_t value = 0;
            const int32_t rc = reader.ReadAttribute(mode, value);
            // Success may depend on the mode alone, so a valid mode must return 0 even when few
            // bytes remain.
            Require((rc == 0) == (mode >= 1 && mode <= 19));
            if (rc == 0 && (mode == 4 || mode == 18 || mode == 19 || mode == 1 || mode == 2)) {
                std::vector<uint8_t> bytes(16);
                CWriterHelper writer(bytes.data(), bytes.size());
                Require(writer.WriteAttribute(value, mode) == 0);
                ReaderHelper back(bytes.data(), static_cast<size_t>(writer.Offset()));
                // Differs from value in every bit, so a read that leaves it untouched cannot pass.
                int32_t again = ~value;
                Require(back.ReadAttribute(mode, again) == 0 && again == value);
                Require(back.Offset() == writer.Offset());
            }
            break;
        }
        }
        if (reader.Offset() == before) {
            reader.Skip(1); // a read that consumed nothing (a failed 31+7 word never does)
        }
        uint8_t next = 0;
        // Without a further byte the old selector stays, and the loop condition ends the run.
        if (reader.ReadByte(next) == 0) {
            selector = next;
        }
    }
    return 0;
}

// The selector byte (its value mod 10 the read), then what it reads.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In the second seed, selector 1 reads 9B F1 59 as the signed number -624485; then 0x40 (64)
    // selects case 4 for the last byte.
    fuzzseeds::Write({
        "\x00\xE5\x8E\x26\x7F\x80\x01",
        "\x01\x9B\xF1\x59\x40\x7F",
        "\x02\xFF\xFF\xFF\xFF\x0F\x05",
        "\x05Stra\xC3\x9F"
        "e\x00more",
        "\x07\x01\x80\x02\x10\x00\x04\xFF\xFF\xFF\x7F",
    });
    return 0;
}
