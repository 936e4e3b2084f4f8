#include "kernel/geoaccess/records/PointReader.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "kernel/geoaccess/MultiLanguageString.h"
#include "kernel/geoaccess/ReaderHelper.h"
#include "kernel/geoaccess/records/StringPool.h"

#include <cctype>
#include <climits>

using namespace tilerecord;

namespace {

constexpr uint32_t kPointOffsetMask = 0x00FFFFFF; // bits 0 to 23 of the name word
constexpr uint8_t kNameCut = 24;
constexpr uint8_t kCountryIdMark = 22;
constexpr int32_t kLinkSeparators = 7;

// Reads a decimal number as "%d" does (blanks, sign, digits); values beyond int32 are clamped.
bool ScanInt(const std::string& text, size_t& at, int32_t& value) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at >= text.size() || text[at] < '0' || text[at] > '9') {
        return false;
    }
    int64_t number = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (number <= INT32_MAX) {
            number = number * 10 + (text[at] - '0');
        }
        ++at;
    }
    number = negative ? -number : number;
    value = static_cast<int32_t>(number < INT32_MIN ? INT32_MIN
                                                    : (number > INT32_MAX ? INT32_MAX : number));
    return true;
}

// "a|b-c-d-e|f-g-h-i-j" into the ten numbers in that order; stops at the first mismatch as a
// formatted scan does, leaving the rest 0.
void ScanLinkNumbers(const std::string& text, int32_t numbers[10]) {
    static constexpr char kSeparators[9] = {'|', '-', '-', '-', '|', '-', '-', '-', '-'};
    size_t at = 0;
    for (int32_t i = 0; i < 10; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != kSeparators[i - 1]) {
                return;
            }
            ++at;
        }
        if (!ScanInt(text, at, numbers[i])) {
            return;
        }
    }
}

} // namespace

void CPointReader_v0::SetTileData(const uint8_t* begin, const uint8_t* end) {
    if (begin == nullptr || end < begin) {
        m_pBegin = nullptr;
        m_nSize = 0;
    } else {
        m_pBegin = begin;
        m_nSize = static_cast<size_t>(end - begin);
    }
    m_nPos = m_nSize + 1;
}

int32_t CPointReader_v0::MoveFirst() {
    if (m_pBegin == nullptr) {
        return kEndOfTile;
    }
    m_nPos = 0;
    return MoveNext(nullptr);
}

int32_t CPointReader_v0::MoveNext(IStringOffsetMapper* mapper) {
    if (m_nPos >= m_nSize) {
        m_nPos = m_nSize + 1;
        return kEndOfTile;
    }
    m_nName = kAbsentString;
    m_nVariants = -1;
    m_nRecordLength = 0;
    m_extra = 0;
    ReaderHelper in(m_pBegin, m_nSize);
    in.SetOffset(m_nPos);
    const size_t start = m_nPos;
    auto fail = [&]() {
        m_nPos = m_nSize + 1;
        return kBadTileData;
    };
    uint8_t head = 0;
    if (in.ReadByte(head) != 0) {
        return fail();
    }
    m_level = ReportedLevel(static_cast<uint8_t>(head >> 4), m_bCompat);
    m_kind = static_cast<uint8_t>(head & 0x0F);
    const uint8_t* field = m_pBegin + in.Offset();
    uint32_t word = 0;
    if (in.ReadUInt32(word) != 0) {
        return fail();
    }
    m_nName = static_cast<int32_t>(word & kPointOffsetMask);
    if (mapper != nullptr) {
        const uint32_t mapped = static_cast<uint32_t>(mapper->Map(m_nName));
        m_rewrite.Write(field, (word & ~kPointOffsetMask) | (mapped & kPointOffsetMask), 4);
    }
    if (in.ReadByte(m_column) != 0 || in.ReadByte(m_row) != 0) {
        return fail();
    }
    if (m_kind == kExtendedKind && in.ReadByte(m_extra) != 0) {
        return fail();
    }
    m_nPos = in.Offset();
    m_nRecordLength = static_cast<int32_t>(m_nPos - start);
    return kOk;
}

int32_t CPointReader_v0::GetPosition(int32_t& column, int32_t& row) const {
    column = m_column;
    row = m_row;
    return kOk;
}

std::string CPointReader_v0::StoredText() const {
    if (m_pPool == nullptr || m_nName == kAbsentString || m_nName < 0) {
        return {};
    }
    return m_pPool->GetString(m_nName).CStr();
}

Utf8String CPointReader_v0::GetStoredName() {
    return Utf8String::FromUtf8(StoredText().c_str());
}

int32_t CPointReader_v0::GetName(int32_t language, Utf8String& text, int32_t& languageOut) {
    bool found = false;
    const std::string whole =
        MultiLanguageString(GetStoredName()).GetText(language, found, languageOut).CStr();
    size_t n = 0;
    while (n < whole.size() && whole[n] != '[' && static_cast<uint8_t>(whole[n]) >= kNameCut) {
        ++n;
    }
    text = Utf8String::FromUtf8(whole.substr(0, n).c_str());
    return kOk;
}

int32_t CPointReader_v0::GetNameByIndex(int32_t index, Utf8String& text, int32_t& languageOut) {
    return MultiLanguageString(GetStoredName()).GetTextByIndex(index, text, languageOut);
}

int32_t CPointReader_v0::GetTownCountryId(uint16_t& id) {
    id = 0;
    const std::string text = StoredText();
    const size_t mark = text.find(static_cast<char>(kCountryIdMark));
    if (m_nName == kAbsentString || mark == std::string::npos) {
        return geoerr::NoTownCountry;
    }
    size_t at = mark + 1;
    int32_t value = 0;
    if (ScanInt(text, at, value)) {
        id = static_cast<uint16_t>(value);
    }
    return kOk;
}

int32_t CPointReader_v0::GetVariantCount() {
    if (m_nVariants < 0) {
        m_nVariants = 0;
        if (m_nName != kAbsentString && m_extra == 0) {
            for (char c : StoredText()) {
                m_nVariants += c == '[' ? 1 : 0;
            }
        }
    }
    return m_nVariants;
}

int32_t CPointReader_v0::GetVariant(Utf8String& text, int32_t index) {
    text = Utf8String();
    if (m_nName == kAbsentString || m_extra != 0 || index >= GetVariantCount()) {
        return kOk;
    }
    const std::string stored = StoredText();
    const size_t open = stored.find('[');
    if (open == std::string::npos) {
        m_nVariants = 0;
        return kOk;
    }
    if (index < 0) {
        text = Utf8String::FromUtf8(stored.substr(open).c_str());
        return kOk;
    }
    size_t tokenBegin = open + 1;
    for (int32_t i = 0; i < index; ++i) {
        const size_t next = stored.find('[', tokenBegin);
        if (next == std::string::npos) {
            text = Utf8String::FromUtf8(stored.c_str());
            return kOk;
        }
        tokenBegin = next + 1;
    }
    const size_t tokenEnd = stored.find('[', tokenBegin);
    std::string token = stored.substr(
        tokenBegin, tokenEnd == std::string::npos ? std::string::npos : tokenEnd - tokenBegin);
    const size_t close = token.find(']');
    if (close != std::string::npos) {
        token.resize(close);
    }
    text = Utf8String::FromUtf8(token.c_str());
    return kOk;
}

int32_t CPointReader_v0::GetLinkData(int32_t out[kLinkDataCount]) {
    if (m_extra != kLinkPointCode || m_nName == kAbsentString) {
        return geoerr::InconsistentType;
    }
    bool found = false;
    int32_t language = 0;
    const std::string text =
        MultiLanguageString(GetStoredName()).GetText(0, found, language).CStr();
    size_t at = 0;
    while (at < text.size()) {
        const int8_t value = static_cast<int8_t>(text[at]);
        ++at;
        if (value == '[' || (value >= -23 && value <= 23)) {
            break;
        }
    }
    // Without a separator only the terminating 0 is left, and nothing follows it.
    const std::string rest = text.substr(at);
    int32_t hyphens = 0;
    for (char c : rest) {
        hyphens += c == '-' ? 1 : 0;
    }
    if (rest.empty() || hyphens != kLinkSeparators) {
        return geoerr::InvalidData;
    }
    int32_t numbers[10] = {};
    ScanLinkNumbers(rest, numbers);
    out[0] = m_column;
    out[1] = m_row;
    out[2] = numbers[0];
    out[4] = numbers[1];
    out[5] = numbers[2];
    out[6] = numbers[3];
    out[7] = numbers[4];
    out[8] = numbers[5];
    out[9] = numbers[6];
    out[3] = numbers[7];
    out[10] = numbers[8];
    out[11] = numbers[9];
    return kOk;
}

int32_t CPointReader_v0::FindLinkPoint(const int32_t numbers[kLinkDataCount], bool matchAll) {
    for (int32_t result = MoveFirst(); result == kOk; result = MoveNext(nullptr)) {
        int32_t data[kLinkDataCount] = {};
        if (m_extra != kLinkPointCode || GetLinkData(data) != kOk) {
            continue;
        }
        bool equal = true;
        for (int32_t i = matchAll ? 0 : 3; i < kLinkDataCount && equal; ++i) {
            equal = data[i] == numbers[i];
        }
        if (equal) {
            return kOk;
        }
    }
    m_nPos = m_nSize + 1;
    return kEndOfTile;
}

int32_t CPointReader_v0::RewriteStringOffsets(uint8_t* dest, uint8_t* destEnd,
                                              IStringOffsetMapper* mapper) {
    if (m_pBegin == nullptr || dest == nullptr || destEnd < dest) {
        return kOk;
    }
    m_rewrite = RewriteTarget(m_pBegin, dest, destEnd);
    m_nPos = 0;
    while (!IsEOF()) {
        MoveNext(mapper);
    }
    m_rewrite = RewriteTarget();
    return kOk;
}
