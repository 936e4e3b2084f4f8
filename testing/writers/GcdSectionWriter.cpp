#include "testing/writers/GcdSectionWriter.h"

#include "testing/writers/FixtureBytes.h"

namespace fixtures {

std::vector<uint8_t> AffixTable(const std::vector<AffixEntry>& entries,
                                std::optional<uint32_t> count) {
    std::vector<uint8_t> bytes;
    AppendLE(bytes, count.value_or(static_cast<uint32_t>(entries.size())), 4);
    for (const AffixEntry& entry : entries) {
        AppendLE(bytes, entry.id, 4);
        AppendText(bytes, entry.text);
        bytes.push_back(entry.x);
        bytes.push_back(static_cast<uint8_t>((entry.y & 0x0F) << 4 | (entry.z & 0x0F)));
        AppendLE(bytes, static_cast<uint16_t>(entry.w), 2);
    }
    return bytes;
}

std::vector<uint8_t> AbbreviationTable(const std::vector<std::pair<uint32_t, uint32_t>>& pairs,
                                       std::optional<uint32_t> count) {
    std::vector<uint8_t> bytes;
    AppendLE(bytes, count.value_or(static_cast<uint32_t>(pairs.size())), 4);
    for (const auto& [affix, abbreviation] : pairs) {
        AppendLE(bytes, affix, 4);
        AppendLE(bytes, abbreviation, 4);
    }
    return bytes;
}

std::vector<uint8_t> MapInformationText(const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& field : fields) {
        text += field + ";";
    }
    std::vector<uint8_t> bytes;
    AppendText(bytes, text);
    return bytes;
}

std::vector<uint8_t> RegionRecordBytes(const RegionRecord& record, int version) {
    std::vector<uint8_t> bytes = {
        record.x, record.y, record.type,
        static_cast<uint8_t>((record.level & 0x0F) << 4 | (record.c & 0x0F))};
    auto reference = [&](const ByteReference& ref, const std::vector<uint8_t>& code) {
        if (version >= 2) {
            bytes.insert(bytes.end(), code.begin(), code.end());
        } else {
            bytes.push_back(static_cast<uint8_t>(ref.dx));
            bytes.push_back(static_cast<uint8_t>(ref.dy));
        }
        AppendLE(bytes, ref.index, 2);
    };
    reference(record.parent, record.parentCode);
    reference(record.own, record.ownCode);
    bytes.push_back(record.keyByte);
    if (version >= 1) {
        bytes.push_back(record.flags);
    }
    bytes.push_back(static_cast<uint8_t>(record.pairs.size()));
    for (const auto& [value, key] : record.pairs) {
        AppendLE(bytes, value, 4);
        AppendLE(bytes, key, 2);
    }
    AppendLE(bytes, record.name, 4);
    if (version >= 1) {
        for (uint32_t offset : record.strings) {
            AppendLE(bytes, offset, 4);
        }
    }
    return bytes;
}

std::vector<uint8_t> GlobalRegionBytes(const GlobalRegionRecord& record) {
    std::vector<uint8_t> bytes(4, 0);
    bytes.push_back(record.d);
    bytes.insert(bytes.end(), 3, 0);
    AppendLE(bytes, static_cast<uint16_t>(record.e), 2);
    bytes.insert(bytes.end(), 2, 0);
    for (uint32_t name : record.names) {
        AppendLE(bytes, name, 4);
    }
    AppendLE(bytes, static_cast<uint16_t>(record.f), 2);
    std::string code = record.codeText.substr(0, 18);
    code.resize(18, '\0');
    bytes.insert(bytes.end(), code.begin(), code.end());
    return bytes;
}

std::vector<uint8_t> CityRecordBytes(const CityRecord& record, int version) {
    std::vector<uint8_t> bytes = {
        record.x, record.y, record.type,
        static_cast<uint8_t>((record.level & 0x0F) << 4 | (record.c & 0x0F))};
    auto reference = [&](const ByteReference& ref, const std::vector<uint8_t>& code) {
        if (version >= 2) {
            bytes.insert(bytes.end(), code.begin(), code.end());
        } else {
            bytes.push_back(static_cast<uint8_t>(ref.dx));
            bytes.push_back(static_cast<uint8_t>(ref.dy));
        }
        AppendLE(bytes, ref.index, 2);
    };
    reference(record.parent, record.parentCode);
    reference(record.second, record.secondCode);
    bytes.push_back(record.keyByte);
    bytes.push_back(static_cast<uint8_t>((record.g & 0x0F) << 4 | (record.h & 0x0F)));
    if (version >= 1) {
        bytes.push_back(record.flags);
    }
    bytes.push_back(static_cast<uint8_t>(record.pairs.size()));
    for (const auto& [value, key] : record.pairs) {
        AppendLE(bytes, value, 4);
        AppendLE(bytes, key, 2);
    }
    AppendLE(bytes, (record.name & 0x3FFFFFFFu) | uint32_t{record.postcodeMode} << 30, 4);
    if (version >= 1) {
        for (uint32_t offset : record.strings) {
            AppendLE(bytes, offset, 4);
        }
    }
    if (record.postcodeMode == 2) {
        uint32_t count = record.count.value_or(static_cast<uint32_t>(record.entries.size()));
        while (count >= 255) {
            bytes.push_back(255);
            count -= 255;
        }
        bytes.push_back(static_cast<uint8_t>(count));
    }
    for (const PostcodeEntry& entry : record.entries) {
        AppendLE(bytes, (entry.offset & 0x3FFFFFFFu) | uint32_t{entry.mode} << 30, 4);
        bytes.push_back(entry.keyByte);
        if (version >= 3) {
            bytes.insert(bytes.end(), entry.position.begin(), entry.position.end());
        }
    }
    return bytes;
}

std::vector<uint8_t> HouseNumberGroupBytes(const HouseNumberGroup& group, int version) {
    std::vector<uint8_t> bytes;
    uint32_t count = group.count != 0 ? group.count : static_cast<uint32_t>(group.entries.size());
    while (count >= 255) {
        bytes.push_back(255);
        count -= 255;
    }
    bytes.push_back(static_cast<uint8_t>(count));
    auto reference = [&](const ByteReference& ref, const std::vector<uint8_t>& code) {
        if (version >= 1) {
            bytes.insert(bytes.end(), code.begin(), code.end());
        } else {
            bytes.push_back(static_cast<uint8_t>(ref.dx));
            bytes.push_back(static_cast<uint8_t>(ref.dy));
        }
        AppendLE(bytes, ref.index, 2);
    };
    reference(group.first, group.firstCode);
    reference(group.second, group.secondCode);
    auto grid = [&](const int8_t delta[2], const std::vector<uint8_t>& code,
                    const uint8_t offsets[2]) {
        if (version >= 1) {
            bytes.insert(bytes.end(), code.begin(), code.end());
        } else {
            bytes.push_back(static_cast<uint8_t>(delta[0]));
            bytes.push_back(static_cast<uint8_t>(delta[1]));
        }
        bytes.push_back(offsets[0]);
        bytes.push_back(offsets[1]);
    };
    grid(group.grid1, group.grid1Code, group.grid1Offsets);
    grid(group.grid2, group.grid2Code, group.grid2Offsets);
    if (version >= 1) {
        AppendText(bytes, group.postcode);
    } else {
        std::string postcode = group.postcode.substr(0, 8);
        postcode.resize(8, '\0');
        bytes.insert(bytes.end(), postcode.begin(), postcode.end());
    }
    for (const auto& [x, y] : group.entries) {
        bytes.push_back(x);
        bytes.push_back(y);
    }
    return bytes;
}

std::vector<uint8_t> CombinedTransportBytes(const CombinedTransportRecord& record) {
    std::vector<uint8_t> bytes;
    AppendLE(bytes, record.tileL, 4);
    bytes.insert(bytes.end(), record.offsetL, record.offsetL + 3);
    AppendLE(bytes, record.name1, 4);
    AppendLE(bytes, record.tileP, 4);
    bytes.insert(bytes.end(), record.offsetP, record.offsetP + 2);
    AppendLE(bytes, static_cast<uint16_t>(record.dataSetQ), 2);
    AppendLE(bytes, record.tileQ, 4);
    bytes.insert(bytes.end(), record.offsetQ, record.offsetQ + 2);
    AppendLE(bytes, record.name2, 4);
    bytes.insert(bytes.end(), 8, 0);
    AppendLE(bytes, static_cast<uint32_t>(record.valueV), 4);
    bytes.push_back(record.type);
    bytes.push_back(record.level);
    bytes.push_back(0);
    AppendLE(bytes, record.passage, 4);
    bytes.insert(bytes.end(), 8, 0);
    return bytes;
}

std::vector<uint8_t> CombinedTransportBlock(const std::vector<std::vector<uint8_t>>& records,
                                            std::optional<uint32_t> count) {
    std::vector<uint8_t> bytes;
    AppendLE(bytes, 1, 4);
    AppendLE(bytes, count.value_or(static_cast<uint32_t>(records.size())), 4);
    for (const std::vector<uint8_t>& record : records) {
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    return bytes;
}

} // namespace fixtures
