/*
 * Carries a route file between the disk and the byte buffer of the stream base class. Open takes
 * all bytes at once and keeps no file handle, so m_File is set in a writer alone, and Close uses
 * this to tell the two apart. A writer holds its handle from Create on while the buffer gathers
 * the body; tag, version and body reach the file in Close.
 */
#include "routing/lister/routefile/RtgFile.h"

#include "platform/base/WholeFile.h"
#include "routing/base/RtgException.h"

#include <cstring>

namespace rtg {

namespace {

[[noreturn]] void Fail(const char16_t* location, const char16_t* message) {
    throw RtgException(ExtBSTR(location), RtgFile::kFileError, ExtBSTR(message));
}

} // namespace

RtgFile::RtgFile(platform::base::StdioFile file, int32_t version)
    : RtgStream(version), m_File(std::move(file)) {}

RtgFile::RtgFile(std::vector<uint8_t> body, int32_t version)
    : RtgStream(std::move(body), version) {}

std::unique_ptr<RtgFile> RtgFile::Create(const std::string& path, int32_t version) {
    platform::base::StdioFile file = platform::base::OpenStdioFile(path.c_str(), "wb");
    if (!file) {
        Fail(u"RtgFile::open", u"Error on opening file");
    }
    return std::unique_ptr<RtgFile>(new RtgFile(std::move(file), version));
}

std::unique_ptr<RtgFile> RtgFile::Open(const std::string& path, int32_t defaultVersion) {
    const platform::base::WholeFile whole = platform::base::ReadWholeFile(path);
    if (whole.status != platform::base::WholeFile::Status::Read) {
        Fail(u"RtgFile::open", u"Error on opening file");
    }
    const std::string& bytes = whole.bytes;
    const size_t lineEnd = bytes.find('\n');
    size_t bodyStart = bytes.size();
    int32_t version = defaultVersion;
    // A line feed further back belongs to binary data and ends no tag line. Without a usable first
    // line bodyStart stays at the end, so the caller's version comes with an empty body.
    if (lineEnd != std::string::npos && lineEnd <= 9) {
        const std::string tag = bytes.substr(0, lineEnd);
        bodyStart = lineEnd + 1;
        if (tag.size() == 2 && tag[0] == 'V' && tag[1] >= '1' && tag[1] <= '4') {
            version = tag[1] - '0';
        } else if (tag == "V5") {
            // Exactly four bytes after the tag are enough and give an empty body; three throw.
            if (bytes.size() - bodyStart < 4) {
                Fail(u"RtgFile::open", u"Damaged route file.");
            }
            uint32_t stored = 0;
            // The lowest byte comes first in the file, so the loop runs from the last: 1A 02 00 00
            // gives 0x21A, which is 538.
            for (int i = 3; i >= 0; --i) {
                stored =
                    (stored << 8) | static_cast<uint8_t>(bytes[bodyStart + static_cast<size_t>(i)]);
            }
            version = static_cast<int32_t>(stored);
            bodyStart += 4;
        }
    }
    std::vector<uint8_t> body(bytes.begin() +
                                  static_cast<std::ptrdiff_t>(std::min(bodyStart, bytes.size())),
                              bytes.end());
    return std::unique_ptr<RtgFile>(new RtgFile(std::move(body), version));
}

void RtgFile::Close() {
    if (!m_File) {
        return;
    }
    std::vector<uint8_t> header{'V', '5', '\n'};
    const auto version = static_cast<uint32_t>(Version());
    for (int i = 0; i < 4; ++i) {
        header.push_back(static_cast<uint8_t>(version >> (8 * i)));
    }
    bool good = std::fwrite(header.data(), 1, header.size(), m_File.get()) == header.size();
    const std::vector<uint8_t>& body = Bytes();
    good = good &&
           (body.empty() || std::fwrite(body.data(), 1, body.size(), m_File.get()) == body.size());
    // The close stands on the left so that it runs even after a failed write; buffered bytes can
    // also fail to reach the disk only here.
    good = platform::base::CloseStdioFile(m_File) && good;
    if (!good) {
        Fail(u"RtgFile::~", u"Error on closing file");
    }
}

} // namespace rtg
