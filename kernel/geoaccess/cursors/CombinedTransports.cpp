#include "kernel/geoaccess/cursors/CombinedTransports.h"

#include "common/text/TextConversion.h"
#include "kernel/geoaccess/PlanarGeometry.h"
#include "kernel/geoaccess/access/DataAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace {

constexpr uint32_t kCombinedTransportArea = 5;
constexpr int32_t kNoLanguage = 48;

bool PairLess(const SCombinedTransport& a, const UniqueGeoID& p, const UniqueGeoID& q) {
    if (a.pointP < p) {
        return true;
    }
    if (p < a.pointP) {
        return false;
    }
    return a.pointQ < q;
}

bool FullyBlocked(const SCombinedTransport& half) {
    return std::all_of(half.blocked.begin(), half.blocked.end(),
                       [](uint8_t flag) { return flag != 0; });
}

std::string TextOf(const MultiLanguageString& name) {
    bool found = false;
    int32_t language = 0;
    return name.GetText(kNoLanguage, found, language).CStr();
}

double Distance(const UniqueGeoID& a, const UniqueGeoID& b) {
    int32_t ax = 0;
    int32_t ay = 0;
    int32_t bx = 0;
    int32_t by = 0;
    a.GetXY(ax, ay);
    b.GetXY(bx, by);
    const double dx = static_cast<double>(ax) - bx;
    const double dy = static_cast<double>(ay) - by;
    return MercatorScale((static_cast<double>(ay) + by) / 2) * std::sqrt(dx * dx + dy * dy);
}

} // namespace

std::string CombinedTransport::NameText() const {
    return TextOf(name);
}

WideString CombinedTransport::ToKeyText() const {
    const std::string key = std::string(CombinedTransports::kKeyPrefix) + locationA.ToString() +
                            locationB.ToString() + NameText();
    return WideString::FromUtf8(key.c_str());
}

void CombinedTransports::Load(CDataAccess* const* begin, CDataAccess* const* end) {
    std::vector<SCombinedTransport> halves;
    for (CDataAccess* const* it = begin; it != end; ++it) {
        CDataAccess* access = *it;
        if (access == nullptr || access->Access() != 0) {
            continue;
        }
        const uint8_t* block = nullptr;
        const uint8_t* blockEnd = nullptr;
        if (access->GetGlobalInfo().GetArea(kCombinedTransportArea, block, blockEnd) == 0) {
            const auto reader = CreateCombinedTransportReader(access, block, blockEnd);
            if (reader) {
                reader->Read(block, blockEnd, halves);
            }
        }
        access->Unaccess();
    }
    Build(std::move(halves));
}

void CombinedTransports::Build(std::vector<SCombinedTransport> halves) {
    m_records.clear();
    std::stable_sort(halves.begin(), halves.end(),
                     [](const SCombinedTransport& a, const SCombinedTransport& b) {
                         return PairLess(a, b.pointP, b.pointQ);
                     });
    for (const SCombinedTransport& half : halves) {
        if (FullyBlocked(half)) {
            continue;
        }
        const auto partner =
            std::lower_bound(halves.begin(), halves.end(), half,
                             [](const SCombinedTransport& element, const SCombinedTransport& own) {
                                 return PairLess(element, own.pointQ, own.pointP);
                             });
        if (partner == halves.end() || !(partner->pointP == half.pointQ) ||
            !(partner->pointQ == half.pointP)) {
            continue;
        }
        CombinedTransport record;
        record.locationA = half.locationL;
        record.nodeA = half.pointP;
        record.nameA = half.name1;
        record.locationB = partner->locationL;
        record.nodeB = partner->pointP;
        record.nameB = partner->name1;
        record.name = half.name2;
        record.value = half.valueV;
        record.level = half.level;
        record.type = half.type;
        record.blocked = half.blocked;
        m_records.push_back(std::move(record));
    }
}

bool CombinedTransports::ParseKeyText(const WideString& key, UniqueGeoID& first,
                                      UniqueGeoID& second, std::string& name) {
    const auto utf8 = Utf16ToUtf8Alloc(key.CStr(), static_cast<size_t>(key.Length()));
    if (!utf8) {
        return false;
    }
    const std::string text(utf8.get());
    const size_t prefix = std::strlen(kKeyPrefix);
    if (text.compare(0, prefix, kKeyPrefix) != 0) {
        return false;
    }
    const size_t close1 = text.find(')', prefix);
    if (close1 == std::string::npos) {
        return false;
    }
    const size_t close2 = text.find(')', close1 + 1);
    const bool firstOk =
        first.FromString(std::string_view(text).substr(prefix, close1 + 1 - prefix));
    if (close2 == std::string::npos) {
        return false;
    }
    const bool secondOk =
        second.FromString(std::string_view(text).substr(close1 + 1, close2 - close1));
    name = text.substr(close2 + 1);
    return firstOk && secondOk;
}

size_t CombinedTransports::FindNearest(const WideString& key, int32_t radius) const {
    UniqueGeoID first;
    UniqueGeoID second;
    std::string name;
    if (!ParseKeyText(key, first, second, name)) {
        return End();
    }
    // Candidates by the sum of both distances; equal sums keep their order.
    std::multimap<double, size_t> near;
    for (size_t i = 0; i < m_records.size(); ++i) {
        const double a = Distance(first, m_records[i].locationA);
        if (a > radius) {
            continue;
        }
        const double b = Distance(second, m_records[i].locationB);
        if (b <= radius) {
            near.emplace(a + b, i);
        }
    }
    for (const auto& [sum, index] : near) {
        if (m_records[index].NameText() == name) {
            return index;
        }
    }
    return near.empty() ? End() : near.begin()->second;
}
