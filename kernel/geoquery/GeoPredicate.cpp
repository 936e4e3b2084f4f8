#include "kernel/geoquery/GeoPredicate.h"

#include "common/log/LogClient.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace geoquery {

namespace {

constexpr const char* kPlanChannel = "CVN.KE";
constexpr double kNoChildCost = 99999.0;
constexpr double kNodeCost = 0.001;

} // namespace

double GeoPredicate::Cost() {
    return 1.0;
}
void GeoPredicate::Reset() {
    m_cancelled = false;
}
bool GeoPredicate::HasNoLeaves() {
    return false;
}
bool GeoPredicate::FetchNext(GeoRecord& /*record*/) {
    return false;
}
bool GeoPredicate::RecordHook(GeoRecord& /*record*/) {
    return false;
}
bool GeoPredicate::Matches(GeoRecord& /*record*/) {
    return false;
}
bool GeoPredicate::AddChild(std::unique_ptr<GeoPredicate> /*child*/) {
    return true;
}
bool GeoPredicate::RemoveChild(GeoPredicate* /*child*/) {
    return true;
}
GeoPredicate* GeoPredicate::Reduce() {
    return this;
}
int32_t GeoPredicate::CombineAnd(GeoPredicate& /*other*/) {
    return ecbIndependent;
}
int32_t GeoPredicate::CombineOr(GeoPredicate& /*other*/) {
    return ecbIndependent;
}
void GeoPredicate::SetFieldMask(int32_t mask) {
    m_fieldMask = mask;
}
int32_t GeoPredicate::GetFieldMask() {
    return m_fieldMask;
}
void GeoPredicate::Print(int32_t indent) {
    PrintLine(indent, "Unbekanntes Pr\xC3\xA4"
                      "dikat");
}
void GeoPredicate::Cancel() {
    m_cancelled = true;
}
bool GeoPredicate::Execute() {
    return m_ready;
}

std::u16string GeoPredicate::Failure() const {
    return {};
}

void GeoPredicate::PrintLine(int32_t indent, const std::string& label) noexcept {
    try {
        // The line "%*s (%ld)<label> $%4.2lf", built in three parts so that the label never
        // acts as a format.
        const int width = std::max(indent, 1);
        std::string line(static_cast<size_t>(width), ' ');
        std::array<char, 64> buffer{};
        std::snprintf(buffer.data(), buffer.size(), " (%ld)", static_cast<long>(m_kind));
        line += buffer.data();
        line += label;
        std::snprintf(buffer.data(), buffer.size(), " $%4.2lf", Cost());
        line += buffer.data();
        LogText(kPlanChannel, loglevel::Trace, line.c_str());
    } catch (...) {
        // The plan dump is diagnostics only; a line that cannot be built is left out.
    }
}

double LogicPredicate::Cost() {
    double cost = kNoChildCost;
    for (const auto& child : m_children) {
        if (child) {
            cost = std::min(cost, child->Cost());
        }
    }
    return cost + kNodeCost;
}

void LogicPredicate::Reset() {
    m_cancelled = false;
    if (!m_children.empty() && m_children.front()) {
        m_children.front()->Reset();
    }
}

bool LogicPredicate::HasNoLeaves() {
    return std::all_of(m_children.begin(), m_children.end(),
                       [](const auto& child) { return !child || child->HasNoLeaves(); });
}

bool LogicPredicate::AddChild(std::unique_ptr<GeoPredicate> child) {
    if (child && child->Kind() == m_kind) {
        auto& same = static_cast<LogicPredicate&>(*child);
        for (auto& grandchild : same.m_children) {
            m_children.push_back(std::move(grandchild));
        }
        same.m_children.clear();
        return true;
    }
    m_children.push_back(std::move(child));
    return true;
}

bool LogicPredicate::RemoveChild(GeoPredicate* child) {
    const auto found = std::find_if(m_children.begin(), m_children.end(),
                                    [child](const auto& entry) { return entry.get() == child; });
    if (found == m_children.end()) {
        return false;
    }
    (void)found->release(); // the caller owns it now
    m_children.erase(found);
    return true;
}

void LogicPredicate::SetFieldMask(int32_t mask) {
    m_fieldMask = mask;
    for (const auto& child : m_children) {
        if (child) {
            child->SetFieldMask(mask);
        }
    }
}

void LogicPredicate::Cancel() {
    m_cancelled = true;
    for (const auto& child : m_children) {
        if (child) {
            child->Cancel();
        }
    }
}

void LogicPredicate::Print(int32_t indent) {
    PrintChildren(indent);
}

std::u16string LogicPredicate::Failure() const {
    for (const auto& child : m_children) {
        if (child) {
            std::u16string failure = child->Failure();
            if (!failure.empty()) {
                return failure;
            }
        }
    }
    return {};
}

void LogicPredicate::PrintChildren(int32_t indent) {
    for (const auto& child : m_children) {
        if (child) {
            child->Print(indent + 1);
        }
    }
}

namespace {

// Takes a child out of its list: the answer owns it.
std::unique_ptr<GeoPredicate> TakeSingle(std::vector<std::unique_ptr<GeoPredicate>>& children) {
    std::unique_ptr<GeoPredicate> only = std::move(children.front());
    children.clear();
    return only;
}

} // namespace

void AndPredicate::Reset() {
    std::sort(m_children.begin(), m_children.end(),
              [](const auto& a, const auto& b) { return a && b && a->Cost() < b->Cost(); });
    LogicPredicate::Reset();
}

bool AndPredicate::FetchNext(GeoRecord& record) {
    if (m_children.empty() || !m_children.front()) {
        return false;
    }
    for (;;) {
        if (!m_children.front()->FetchNext(record)) {
            return false;
        }
        const bool all = std::all_of(m_children.begin() + 1, m_children.end(),
                                     [&record](const auto& c) { return c && c->Matches(record); });
        if (all) {
            return true;
        }
    }
}

bool AndPredicate::Matches(GeoRecord& record) {
    return std::all_of(m_children.begin(), m_children.end(),
                       [&record](const auto& c) { return c && c->Matches(record); });
}

GeoPredicate* AndPredicate::Reduce() {
    if (std::any_of(m_children.begin(), m_children.end(), [](const auto& c) { return !c; })) {
        return nullptr;
    }
    for (size_t i = 0; i < m_children.size(); ++i) {
        size_t j = i + 1;
        while (j < m_children.size()) {
            switch (m_children[i]->CombineAnd(*m_children[j])) {
            case ecbExclusive:
                return nullptr;
            case ecbAbsorbOther:
                m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(j));
                j = i + 1;
                break;
            case ecbAbsorbThis:
                m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(i));
                j = i + 1;
                break;
            default:
                ++j;
                break;
            }
        }
    }
    if (m_children.empty()) {
        return nullptr;
    }
    if (m_children.size() == 1) {
        return TakeSingle(m_children).release();
    }
    return this;
}

void AndPredicate::Print(int32_t indent) {
    PrintLine(indent, "AND");
    PrintChildren(indent);
}

void OrPredicate::Reset() {
    m_ready = true;
    m_cancelled = false;
    for (const auto& child : m_children) {
        if (child) {
            child->Reset();
        }
    }
}

bool OrPredicate::FetchNext(GeoRecord& record) {
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (!m_children[i]) {
            continue;
        }
        while (m_children[i]->FetchNext(record)) {
            const bool earlier =
                std::any_of(m_children.begin(), m_children.begin() + static_cast<std::ptrdiff_t>(i),
                            [&record](const auto& c) { return c && c->Matches(record); });
            if (!earlier) {
                return true;
            }
        }
    }
    return false;
}

bool OrPredicate::Matches(GeoRecord& record) {
    return std::any_of(m_children.begin(), m_children.end(),
                       [&record](const auto& c) { return c && c->Matches(record); });
}

GeoPredicate* OrPredicate::Reduce() {
    std::erase_if(m_children, [](const auto& c) { return !c; });
    for (size_t i = 0; i < m_children.size(); ++i) {
        size_t j = i + 1;
        while (j < m_children.size()) {
            if (m_children[i]->CombineOr(*m_children[j]) == ecbAbsorbOther) {
                m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                ++j;
            }
        }
    }
    if (m_children.empty()) {
        return nullptr;
    }
    if (m_children.size() == 1) {
        return TakeSingle(m_children).release();
    }
    return this;
}

void OrPredicate::Print(int32_t indent) {
    PrintLine(indent, "OR");
    PrintChildren(indent);
}

bool NotPredicate::AddChild(std::unique_ptr<GeoPredicate> child) {
    if (!m_children.empty()) {
        return false;
    }
    m_children.push_back(std::move(child));
    return true;
}

void NotPredicate::Reset() {
    m_ready = true;
    LogicPredicate::Reset();
    if (m_allRecords) {
        m_allRecords->Reset();
    }
}

bool NotPredicate::FetchNext(GeoRecord& record) {
    if (!m_allRecords) {
        return false;
    }
    while (m_allRecords->FetchNext(record)) {
        if (!Matches(record)) {
            continue;
        }
        return true;
    }
    return false;
}

bool NotPredicate::Matches(GeoRecord& record) {
    return m_children.empty() || !m_children.front() || !m_children.front()->Matches(record);
}

GeoPredicate* NotPredicate::Reduce() {
    if (m_children.empty() || !m_children.front()) {
        return nullptr;
    }
    if (m_children.front()->Kind() == epkNot) {
        auto& inner = static_cast<NotPredicate&>(*m_children.front());
        if (inner.m_children.empty() || !inner.m_children.front()) {
            return nullptr;
        }
        return TakeSingle(inner.m_children).release();
    }
    return this;
}

void NotPredicate::Print(int32_t indent) {
    PrintLine(indent, "NOT");
    PrintChildren(indent);
}

} // namespace geoquery
