/*
 * Checks Base64 encoding and decoding at two levels: directly on bytes and text, and through the
 * converter object, which encodes a file by name. The direct tests walk tables of cases, with the
 * input traced so that a failure names its row. The file test feeds the encoder's output straight
 * back to the decoder, so a fault in either can fail it.
 */
#include "converter/tests/ConverterTestSupport.h"

#include "converter/Base64.h"
#include "converter/Converter.h"
#include "platform/com/ComPtr.h"
#include "testing/writers/PictureFileWriters.h"

#include <algorithm>

namespace {

using namespace convtest;

// The step of 7 wraps at 256 and, being odd, gives 256 different values before repeating: 1, 8, 15
// and so on, with index 37 giving 260, stored as 4.
std::vector<uint8_t> Bytes(size_t count, uint8_t first = 1) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(first + i * 7);
    }
    return bytes;
}

TEST(Base64, EncodesLinesOfNineteenGroupsEndingInOneLineFeed) {
    struct Case {
        size_t bytes;
        size_t characters;
        size_t lineFeeds;
        const char* ending;
    };
    // Characters are four for each started group of three bytes, and a line holds 19 groups, or 57
    // bytes. For 4096 bytes that is 1366 groups, 5464 characters and 72 lines. Whole groups carry
    // no padding, so their rows have no ending to check.
    const Case cases[] = {
        {1, 4, 1, "==\n"},   {2, 4, 1, "=\n"},   {3, 4, 1, nullptr},      {57, 76, 1, nullptr},
        {58, 80, 2, "==\n"}, {59, 80, 2, "=\n"}, {4096, 5464, 72, "=\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string text = converter::EncodeBase64Bytes(Bytes(c.bytes));
        EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), c.lineFeeds);
        EXPECT_EQ(text.size() - c.lineFeeds, c.characters);
        EXPECT_EQ(text.back(), '\n');
        EXPECT_NE(text[text.size() - 2], '\n');
        if (c.ending) {
            EXPECT_EQ(text.substr(text.size() - std::string(c.ending).size()), c.ending);
        }
        // Shorter inputs have no index 76 to read; from 57 bytes on, it is the line feed that
        // closes the first full line.
        if (c.bytes >= 57) {
            EXPECT_EQ(text[76], '\n');
        }
    }
    EXPECT_EQ(converter::EncodeBase64Bytes(std::vector<uint8_t>{'M', 'a', 'n'}), "TWFu\n");
    // Empty input yields no line feed either, and it stays out of the table because text.back()
    // needs at least one character.
    EXPECT_TRUE(converter::EncodeBase64Bytes({}).empty());
}

TEST(Base64, DecoderRules) {
    struct Case {
        const char* text;
        std::optional<std::vector<uint8_t>> bytes;
    };
    // std::nullopt is a refusal and an empty vector is a success without bytes: "" is refused, yet
    // white space alone decodes to nothing. Padding that completes a group ends the decoding, so
    // the groups after "TQ==" are ignored.
    const Case cases[] = {
        {"TWFu", std::vector<uint8_t>{'M', 'a', 'n'}},
        {"TQ==", std::vector<uint8_t>{'M'}},
        {"TWE=", std::vector<uint8_t>{'M', 'a'}},
        {"T===", std::nullopt},
        {"TWF", std::nullopt},
        {"TWFuT", std::nullopt},
        {"TWFu=", std::nullopt},
        {"=", std::nullopt},
        {"", std::nullopt},
        {"TQ==TWFuTWFu", std::vector<uint8_t>{'M'}},
        {"TW\r\n Fu\n", std::vector<uint8_t>{'M', 'a', 'n'}},
        {"\n \t", std::vector<uint8_t>{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(converter::DecodeBase64Text(c.text), c.bytes);
    }
}

class Base64FileTest : public ConverterTest {
protected:
    ComPtr<IImgrin> m_converter = MakeComObject<converter::CConverter>();
};

TEST_F(Base64FileTest, EncodesTheFilesFirstBlockAndDecodesItAsText) {
    std::vector<uint8_t> file(10000);
    for (size_t i = 0; i < file.size(); ++i) {
        file[i] = static_cast<uint8_t>('A' + i % 26);
    }
    // The zero lies inside the first 4096 bytes, so it is encoded, but the decoded text ends in
    // front of it.
    file[3000] = 0;
    ASSERT_TRUE(fixtures::WriteBytesFile(File("long.bin"), file));
    Text name(File("long.bin"));
    Text encoded;
    ASSERT_EQ(m_converter->EncodeBase64(name.Get(), encoded.Out()), S_OK);
    const std::u16string text = encoded.Value();
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), u'\n')), 72u);
    // These are the figures for 4096 bytes. All 10000 would give 13336 characters on 176 lines.
    EXPECT_EQ(text.size(), 5464u + 72u);
    Text decoded;
    ASSERT_EQ(m_converter->DecodeBase64(encoded.Get(), decoded.Out()), S_OK);
    EXPECT_EQ(decoded.Value(), std::u16string(file.begin(), file.begin() + 3000));

    ASSERT_TRUE(fixtures::WriteBytesFile(File("empty.bin"), {}));
    Text out;
    // An empty file and one that cannot be read as a file answer differently: E_FAIL here,
    // E_INVALIDARG for a missing name or a directory.
    EXPECT_EQ(m_converter->EncodeBase64(Text(File("empty.bin")).Get(), out.Out()), E_FAIL);
    EXPECT_EQ(m_converter->EncodeBase64(Text(File("missing.bin")).Get(), out.Out()), E_INVALIDARG);
    EXPECT_EQ(m_converter->EncodeBase64(Text(File(".")).Get(), out.Out()), E_INVALIDARG);
    EXPECT_EQ(out.Get(), nullptr);
    EXPECT_EQ(m_converter->DecodeBase64(Text(std::u16string(u"T===")).Get(), out.Out()), E_FAIL);
    // The byte decoder accepts white space alone as zero bytes, but the converter object reports
    // that empty result as a failure.
    EXPECT_EQ(m_converter->DecodeBase64(Text(std::u16string(u" \n")).Get(), out.Out()), E_FAIL);
    EXPECT_EQ(out.Get(), nullptr);
}

} // namespace
