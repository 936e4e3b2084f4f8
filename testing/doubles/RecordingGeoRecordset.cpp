#include "testing/doubles/RecordingGeoRecordset.h"

#include "platform/com/SafeArray.h"

#include <algorithm>
#include <cstring>

namespace fixtures {

namespace {

VARIANT CellValue(const TableCell& cell) {
    VARIANT v;
    VariantInit(&v);
    switch (cell.kind) {
    case TableCell::Kind::Empty:
        break;
    case TableCell::Kind::Long:
        v.vt = VT_I4;
        v.lVal = cell.number;
        break;
    case TableCell::Kind::ULong:
        v.vt = VT_UI4;
        v.ulVal = static_cast<uint32_t>(cell.number);
        break;
    case TableCell::Kind::Text:
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(cell.text.data(), static_cast<UINT>(cell.text.size()));
        break;
    case TableCell::Kind::Longs: {
        v.vt = VT_ARRAY | VT_I4;
        v.parray = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(cell.longs.size()));
        void* data = nullptr;
        if (!cell.longs.empty() && SUCCEEDED(SafeArrayAccessData(v.parray, &data))) {
            std::memcpy(data, cell.longs.data(), cell.longs.size() * sizeof(int32_t));
            SafeArrayUnaccessData(v.parray);
        }
        break;
    }
    }
    return v;
}

} // namespace

VARIANT MakeTable(const std::vector<std::vector<TableCell>>& rows, int32_t fields) {
    if (!rows.empty()) {
        fields = static_cast<int32_t>(rows.front().size());
    }
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(fields), 0},
                                {static_cast<ULONG>(rows.size()), 0}};
    VARIANT table;
    VariantInit(&table);
    table.vt = VT_ARRAY | VT_VARIANT;
    table.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t f = 0; f < rows[r].size(); ++f) {
            VARIANT cell = CellValue(rows[r][f]);
            LONG at[2] = {static_cast<LONG>(f), static_cast<LONG>(r)};
            SafeArrayPutElement(table.parray, at, &cell);
            VariantClear(&cell);
        }
    }
    return table;
}

VARIANT IdTable(const std::vector<ObjectId>& ids) {
    std::vector<std::vector<TableCell>> rows;
    rows.reserve(ids.size());
    for (const ObjectId& id : ids) {
        rows.push_back({TableCell::Long(id.high), TableCell::Long(id.low)});
    }
    return MakeTable(rows, 2);
}

VARIANT FilteredTable(const std::vector<ObjectId>& ids) {
    std::vector<std::vector<TableCell>> rows;
    rows.reserve(ids.size());
    for (const ObjectId& id : ids) {
        rows.push_back({TableCell::Long(id.high), TableCell::Long(id.low),
                        TableCell::ULong(static_cast<uint32_t>(id.low))});
    }
    return MakeTable(rows, 3);
}

VARIANT NearestTable(const std::vector<NearestHit>& hits) {
    std::vector<std::vector<TableCell>> rows;
    rows.reserve(hits.size());
    for (const NearestHit& hit : hits) {
        rows.push_back({TableCell::Long(hit.id.high), TableCell::Long(hit.id.low),
                        TableCell::Long(hit.distance),
                        TableCell::ULong(static_cast<uint32_t>(hit.id.low))});
    }
    return MakeTable(rows, 4);
}

TableRows CandidateRows(const std::vector<CandidateRow>& rows) {
    TableRows cells;
    cells.reserve(rows.size());
    for (const CandidateRow& row : rows) {
        cells.push_back({TableCell::Long(row.id.high), TableCell::Long(row.id.low),
                         row.points ? TableCell::Longs(*row.points) : TableCell::Empty(),
                         row.reference ? TableCell::Text(*row.reference) : TableCell::Empty()});
    }
    return cells;
}

std::vector<uint8_t> PackedBlock(int32_t count, const std::vector<uint8_t>& records) {
    std::vector<uint8_t> block(4);
    std::memcpy(block.data(), &count, 4);
    block.insert(block.end(), records.begin(), records.end());
    return block;
}

HRESULT RecordingGeoRecordset::Open(VARIANT source, VARIANT /*activeConnection*/,
                                    LONG /*cursorType*/, LONG /*lockType*/, LONG /*options*/) {
    sources.emplace_back(source.vt == VT_BSTR && source.bstrVal != nullptr
                             ? std::u16string(source.bstrVal, SysStringLen(source.bstrVal))
                             : std::u16string());
    return S_OK;
}

HRESULT RecordingGeoRecordset::Close() {
    ++closes;
    return S_OK;
}

HRESULT RecordingGeoRecordset::get_EOF(VARIANT_BOOL* out) {
    *out = m_next < answers.size() || (keepAnswering && !answers.empty()) ? VARIANT_FALSE
                                                                          : VARIANT_TRUE;
    return S_OK;
}

HRESULT RecordingGeoRecordset::GetRows(LONG rows, VARIANT /*start*/, VARIANT /*fields*/,
                                       VARIANT* out) {
    fetches.push_back(rows);
    if (answers.empty() || (m_next >= answers.size() && !keepAnswering)) {
        return E_FAIL;
    }
    const Answer& answer = answers[std::min(m_next, answers.size() - 1)];
    ++m_next;
    if (FAILED(answer.failure)) {
        return answer.failure;
    }
    if (answer.packed) {
        const auto& bytes = *answer.packed;
        out->vt = VT_ARRAY | VT_UI1;
        out->parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
        void* data = nullptr;
        if (!bytes.empty() && SUCCEEDED(SafeArrayAccessData(out->parray, &data))) {
            std::memcpy(data, bytes.data(), bytes.size());
            SafeArrayUnaccessData(out->parray);
        }
        return S_OK;
    }
    *out = MakeTable(answer.table ? *answer.table : std::vector<std::vector<TableCell>>{},
                     answer.fields);
    return S_OK;
}

} // namespace fixtures
