#include "kernel/geoquery/GeoRecordset.h"

#include "common/log/LogClient.h"
#include "kernel/geoquery/GeoFields.h"
#include "kernel/layers/GeoConnection.h"
#include "kernel/layers/KernelError.h"
#include "platform/com/Apartment.h"
#include "platform/com/Bstr.h"
#include "platform/com/Guard.h"
#include "platform/com/Guid.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"
#include "platform/sync/Clock.h"
#include "platform/sync/SyncObjects.h"
#include "platform/sync/Threads.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>

namespace geoquery {

namespace {

constexpr const char* kChannel = "CVN.KE";
constexpr int32_t kStarToken = 46;
constexpr LONG kAllRows = std::numeric_limits<LONG>::max();
constexpr int32_t kCountBytes = 4;

// The guard's reporting here: a fault sets the method's own text (the source name) as error
// info without interface; a method without text answers E_FAIL and sets nothing.
HRESULT ReportNamedFault(const com::ErrorSource& source, HRESULT /*code*/,
                         const OLECHAR* /*text*/) noexcept {
    if (source.name != nullptr) {
        kernel::ReportComError(ExtBSTR(source.name), GUID_NULL);
    }
    return E_FAIL;
}
// A failure that a search node raised with its own text (map data it cannot read, naming the
// file) keeps that text after the method's.
HRESULT ReportNamedFailure(const com::ErrorSource& source, HRESULT code,
                           const OLECHAR* text) noexcept {
    if (source.name == nullptr || text == nullptr || *text == u'\0') {
        return ReportNamedFault(source, code, text);
    }
    try {
        std::u16string message(source.name);
        const size_t fault = message.rfind(u": ");
        message =
            (fault == std::u16string::npos ? message : message.substr(0, fault)) + u": " + text;
        kernel::ReportComError(ExtBSTR(message.c_str()), GUID_NULL);
    } catch (const std::bad_alloc&) {
        return ReportNamedFault(source, code, text);
    }
    return E_FAIL;
}
constexpr com::ErrorReporting kReporting{&ReportNamedFailure, &ReportNamedFault};

template <typename Body> HRESULT Guard(const OLECHAR* faultText, Body&& body) noexcept {
    return com::Guarded(com::ErrorSource{GUID_NULL, faultText, E_FAIL, &kReporting},
                        static_cast<Body&&>(body));
}

HRESULT ReportFailure(const OLECHAR* text, HRESULT code = E_FAIL) {
    kernel::ReportComError(ExtBSTR(text), IID_IGeoRecordset);
    return code;
}

HRESULT FailWithoutInterface(const OLECHAR* text, HRESULT code) {
    kernel::ReportComError(ExtBSTR(text), GUID_NULL);
    return code;
}

// Upper-cased copy of a wide text (ASCII letters and Latin-1 letters).
std::u16string Upper(const OLECHAR* text) {
    std::u16string out = text == nullptr ? std::u16string() : std::u16string(text);
    for (char16_t& c : out) {
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
            c = static_cast<char16_t>(c - 0x20);
        }
    }
    return out;
}

// A column name up to its terminator or the end of its array.
std::string NameOf(const layers::GeoFieldDescriptor& descriptor) {
    return {descriptor.name, strnlen(descriptor.name, layers::GeoFieldDescriptor::kNameSize)};
}

std::u16string Widen(const char* narrow) {
    std::u16string out;
    for (const char* p = narrow; *p != '\0'; ++p) {
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    }
    return out;
}

constexpr std::array<DispatchName, 5> kRecordsetNames = {{
    {u"EOF", 1},
    {u"MoveNext", 2},
    {u"MoveFirst", 3},
    {u"GetRows", 4},
    {u"Open", 5},
}};

} // namespace

CGeoRecordset::FetchThread::~FetchThread() {
    Wait(INFINITE);
}

bool CGeoRecordset::FetchThread::Run() {
    return SUCCEEDED(static_cast<IGeoRecordset&>(m_owner).MoveFirst());
}

CGeoRecordset::CGeoRecordset() : m_worker(std::make_unique<FetchThread>(*this)) {}

CGeoRecordset::~CGeoRecordset() {
    m_worker.reset();
}

HRESULT CGeoRecordset::GetTypeInfoCount(UINT* pctinfo) noexcept {
    return layers::GeoGetTypeInfoCount(pctinfo);
}

HRESULT CGeoRecordset::GetTypeInfo(UINT /*iTInfo*/, LCID /*lcid*/, ITypeInfo** ppTInfo) noexcept {
    if (ppTInfo != nullptr) {
        *ppTInfo = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CGeoRecordset::GetIDsOfNames(REFIID /*riid*/, LPOLESTR* rgszNames, UINT cNames,
                                     LCID /*lcid*/, DISPID* rgDispId) noexcept {
    return layers::GeoGetIDsOfNames(kRecordsetNames, rgszNames, cNames, rgDispId);
}

HRESULT CGeoRecordset::Invoke(DISPID /*dispIdMember*/, REFIID /*riid*/, LCID /*lcid*/,
                              WORD /*wFlags*/, DISPPARAMS* /*pDispParams*/, VARIANT* /*pVarResult*/,
                              EXCEPINFO* /*pExcepInfo*/, UINT* /*puArgErr*/) noexcept {
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT CGeoRecordset::get_Properties(IGeoProperties** out) noexcept {
    return GetProperties(out);
}

HRESULT CGeoRecordset::put_ActiveConnection(VARIANT connection) noexcept {
    return Guard(nullptr, [&]() -> HRESULT {
        CSyncLock lock(m_lock);
        lock.Lock(INFINITE);
        if (connection.vt != VT_DISPATCH) {
            return ReportFailure(u"IGeoRecordSet::put_ActiveConnection: The given value was not a "
                                 u"Dispatch interface.");
        }
        ComPtr<IGeoConnection> next;
        if (connection.pdispVal != nullptr) {
            connection.pdispVal->QueryInterface(IID_IGeoConnection, next.PutVoid());
        }
        m_connection = std::move(next);
        m_model = nullptr;
        return OnActiveConnection();
    });
}

HRESULT CGeoRecordset::get_ActiveConnection(VARIANT* out) noexcept {
    return Guard(nullptr, [&]() -> HRESULT {
        CSyncLock lock(m_lock);
        lock.Lock(INFINITE);
        if (out == nullptr) {
            return E_POINTER;
        }
        // The caller's value is replaced: the caller handed its old one over.
        VariantClear(out);
        if (!m_connection) {
            return E_FAIL;
        }
        out->vt = VT_DISPATCH;
        out->pdispVal = m_connection.Get();
        out->pdispVal->AddRef();
        return S_OK;
    });
}

HRESULT CGeoRecordset::put_Source(BSTR source) noexcept {
    return Guard(nullptr, [&]() -> HRESULT {
        CSyncLock lock(m_lock);
        lock.Lock(INFINITE);
        m_source = ExtBSTR(source);
        return S_OK;
    });
}

HRESULT CGeoRecordset::get_Source(VARIANT* out) noexcept {
    return Guard(nullptr, [&]() -> HRESULT {
        CSyncLock lock(m_lock);
        lock.Lock(INFINITE);
        if (out == nullptr) {
            return E_POINTER;
        }
        // The caller's value is replaced: the caller handed its old one over.
        VariantClear(out);
        out->vt = VT_BSTR;
        out->bstrVal = m_source.Length() == 0 ? nullptr : SysAllocString(m_source.Get());
        return S_OK;
    });
}

HRESULT CGeoRecordset::Open(VARIANT source, VARIANT /*activeConnection*/, LONG /*cursorType*/,
                            LONG /*lockType*/, LONG options) noexcept {
    return Guard(u"CGeoRecordset::Open: Unknown exception", [&]() -> HRESULT {
        bool startFetch = false;
        HRESULT hr = S_OK;
        {
            CSyncLock lock(m_lock);
            lock.Lock(INFINITE);
            hr = OpenLocked(source, options, startFetch);
        }
        if (startFetch) {
            StartFetch();
        }
        return hr;
    });
}

// Starts the worker and returns once it holds the lock, so that every later call of the
// client that takes the lock waits for the first row. The thread owns a reference until it
// leaves. The worker of an earlier open may still be on its way out (its fetch is over: it
// held the lock before that open returned); it is waited for, since a second thread cannot
// start while it runs and this open's first fetch would otherwise never run.
void CGeoRecordset::StartFetch() {
    constexpr DWORD kPollMs = 10;
    if (m_worker->Wait(0) == WAIT_TIMEOUT && m_worker->Wait(INFINITE) == WAIT_TIMEOUT) {
        return; // a WM_QUIT ended the wait
    }
    m_worker->Start(0, static_cast<IGeoRecordset*>(this));
    while (m_fetchStarted.Wait(kPollMs) != WAIT_OBJECT_0) {
        if (m_worker->Wait(0) != WAIT_TIMEOUT) {
            break;
        }
    }
}

HRESULT CGeoRecordset::OpenLocked(const VARIANT& source, LONG options, bool& startFetch) {
    if (!m_connection) {
        return ReportFailure(u"IGeoRecordset::Open: Vonnection is not valid");
    }
    LONG connectionState = 0;
    if (FAILED(m_connection->get_State(&connectionState)) || connectionState != geoStateOpen) {
        return ReportFailure(u"IGeoRecordset::Open: Connection is not open");
    }
    if (m_state.load() != geoStateClosed) {
        LogText(kChannel, loglevel::Detail, "Recordset was still open!");
        Close();
    }
    if (source.vt != VT_BSTR) {
        return E_FAIL;
    }
    put_Source(source.bstrVal);
    ResetResults();
    try {
        // The tree grows while it is parsed; Cancel from another thread walks it meanwhile.
        const std::lock_guard<std::mutex> tree(m_treeLock);
        ParseQuery(reinterpret_cast<const char16_t*>(m_source.Get()));
    } catch (const ParseException& e) {
        return FailWithoutInterface(ExtBSTR(e.what()).Get(), E_FAIL);
    }
    if (Root() != nullptr) {
        BuildColumnList();
        Root()->SetFieldMask(GetRequiredFieldMask());
        if (options != -1 && (options & kAsyncFetch) != 0) {
            m_state = geoStateFetching;
            startFetch = true;
        } else {
            m_state = geoStateOpen;
            const HRESULT first = MoveFirst();
            if (FAILED(first)) {
                return first;
            }
        }
    }
    return EmptyPredicate() ? S_FALSE : S_OK;
}

HRESULT CGeoRecordset::Close() noexcept {
    return Guard(nullptr, [&]() -> HRESULT {
        CSyncLock lock(m_lock);
        lock.Lock(INFINITE);
        m_state = geoStateClosed;
        return S_OK;
    });
}

void CGeoRecordset::EnsureRecord() {
    if (!m_record) {
        m_record = CreateRecord();
    }
}

HRESULT CGeoRecordset::MoveFirst() noexcept {
    return Guard(u"IGeoRecordset::MoveFirst: Unknown exception", [&]() -> HRESULT {
        CSyncLock lock(m_lock);
        lock.Lock(INFINITE);
        if (m_state.load() == geoStateFetching) {
            m_fetchStarted.Release();
        }
        m_bEOF = true;
        WaitForFetch();
        const LONG state = m_state.load();
        if (state != geoStateOpen && state != geoStateFetching && state != geoStateExecuting) {
            return ReportFailure(u"IGeoRecordset::MoveFirst: Recordset is not open");
        }
        if (Root() == nullptr) {
            return S_FALSE;
        }
        {
            // Resetting reorders an AND's children, which Cancel walks.
            const std::lock_guard<std::mutex> tree(m_treeLock);
            Root()->Reset();
        }
        EnsureRecord();
        m_bEOF = !Root()->FetchNext(*m_record);
        m_state = geoStateOpen;
        // A search whose hits cannot be placed on the map has no rows; it is no empty answer.
        if (const std::u16string failure = Root()->Failure(); !failure.empty()) {
            m_bEOF = true;
            return ReportFailure(failure.c_str());
        }
        return S_OK;
    });
}

HRESULT CGeoRecordset::MoveNext() noexcept {
    return Guard(nullptr, [&]() -> HRESULT {
        CSyncLock lock(m_lock);
        lock.Lock(INFINITE);
        if (m_bEOF || Root() == nullptr) {
            return ReportFailure(u"IGeoRecordSet::MoveNext: EOF = True");
        }
        EnsureRecord();
        m_bEOF = !Root()->FetchNext(*m_record);
        return S_OK;
    });
}

HRESULT CGeoRecordset::MovePrevious() noexcept {
    return Guard(nullptr, [&]() -> HRESULT {
        CSyncLock lock(m_lock);
        lock.Lock(INFINITE);
        return E_NOTIMPL;
    });
}

HRESULT CGeoRecordset::get_EOF(VARIANT_BOOL* out) noexcept {
    return Guard(u"CGeoRecordset::get_EOF: Unknown exception", [&]() -> HRESULT {
        CSyncLock lock(m_lock);
        lock.Lock(INFINITE);
        if (out == nullptr) {
            return E_POINTER;
        }
        if (!m_bEOF && Root() != nullptr) {
            WaitForFetch();
            m_bEOF = m_state.load() != geoStateOpen;
        } else if (Root() == nullptr) {
            m_bEOF = true;
        }
        *out = m_bEOF ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    });
}

HRESULT CGeoRecordset::GetRows(LONG rows, VARIANT /*start*/, VARIANT /*fields*/,
                               VARIANT* out) noexcept {
    return Guard(u"CGeoRecordset::GetRows: Unknown exception", [&]() -> HRESULT {
        CSyncLock lock(m_lock);
        lock.Lock(INFINITE);
        WaitForFetch();
        if (out == nullptr) {
            return E_POINTER;
        }
        if (m_state.load() != geoStateOpen) {
            return ReportFailure(u"IGeoRecordset::GetRows: Recordset is not open");
        }
        if (m_bEOF) {
            return ReportFailure(u"IGeoRecordset::GetRows: EOF reached");
        }
        const HRESULT hr = IsStar() ? GetRowsBytes(rows, out) : GetRowsVariants(rows, out);
        if (FAILED(hr)) {
            return hr;
        }
        return m_bEOF || Root() == nullptr ? S_FALSE : S_OK;
    });
}

HRESULT CGeoRecordset::GetRowsBytes(LONG rows, VARIANT* out) {
    if (rows == -1) {
        return ReportFailure(
            u"IGeoRecordset::GetRows: Amount of rows = -1 is only possible for fields "
            u"inquiry",
            E_NOTIMPL);
    }
    const int32_t size = GetRowBufferSize();
    SAFEARRAYBOUND bound{static_cast<ULONG>(size), 0};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 1, &bound);
    if (array == nullptr) {
        return FailWithoutInterface(u"IGeoRecordset::GetRows: Error in SafeArrayCreate", E_FAIL);
    }
    // The caller's value is replaced: the caller handed its old one over.
    VariantClear(out);
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = array;
    void* raw = nullptr;
    HRESULT hr = SafeArrayAccessData(array, &raw);
    if (FAILED(hr)) {
        return FailWithoutInterface(u"IGeoRecordset::GetRows: Error in SafeArrayAccessData", hr);
    }
    auto* data = static_cast<uint8_t*>(raw);
    int64_t capacity = size;
    int64_t position = kCountBytes;
    int32_t count = 0;
    EnsureRecord();
    while (Root() != nullptr && !m_bEOF && count < rows) {
        const int32_t rowSize = m_record->GetSerializedSize(0);
        if (position + rowSize > capacity) {
            if (count > 0) {
                break;
            }
            SafeArrayUnaccessData(array);
            SAFEARRAYBOUND grown{static_cast<ULONG>(rowSize) + kCountBytes, 0};
            hr = SafeArrayRedim(array, &grown);
            if (FAILED(hr)) {
                return FailWithoutInterface(u"IGeoRecordset::GetRows: Error in SafeArrayRedim", hr);
            }
            hr = SafeArrayAccessData(array, &raw);
            if (FAILED(hr)) {
                return FailWithoutInterface(u"IGeoRecordset::GetRows: Error in SafeArrayAccessData",
                                            hr);
            }
            data = static_cast<uint8_t*>(raw);
            capacity = static_cast<int64_t>(rowSize) + kCountBytes;
        }
        m_record->Serialize(data + position, 0);
        position += rowSize;
        ++count;
        if (FAILED(MoveNext())) {
            m_bEOF = true;
        }
    }
    std::memcpy(data, &count, sizeof count);
    if (FAILED(SafeArrayUnaccessData(array))) {
        return FailWithoutInterface(u"IGeoRecordset::GetRows: Error in SafeArrayUnAccessData",
                                    E_FAIL);
    }
    return S_OK;
}

HRESULT CGeoRecordset::GetRowsVariants(LONG rows, VARIANT* out) {
    LONG limit = rows < 0 ? kAllRows : rows;
    if (Root() == nullptr && rows >= 0) {
        limit = 0;
    }
    const auto columns = static_cast<ULONG>(m_columns.size());
    LONG capacity = std::min(limit, static_cast<LONG>(kRowGrowth));
    std::array<SAFEARRAYBOUND, 2> bounds{{{columns, 0}, {static_cast<ULONG>(capacity), 0}}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds.data());
    if (array == nullptr) {
        return E_OUTOFMEMORY;
    }
    LONG row = 0;
    EnsureRecord();
    while (!m_bEOF && row < limit) {
        if (capacity < row + 1) {
            capacity += kRowGrowth;
            SAFEARRAYBOUND grown{static_cast<ULONG>(capacity), 0};
            if (FAILED(SafeArrayRedim(array, &grown))) {
                SafeArrayDestroy(array);
                return E_OUTOFMEMORY;
            }
        }
        for (ULONG k = 0; k < columns; ++k) {
            OwnedVariant value;
            const int32_t field = m_columns[k];
            if (field >= 0) {
                m_record->GetColumnValue(field, value.Get());
            }
            std::array<LONG, 2> indices{static_cast<LONG>(k), row};
            const HRESULT put = SafeArrayPutElement(array, indices.data(), &value.Get());
            if (FAILED(put)) {
                SafeArrayDestroy(array);
                return put;
            }
        }
        ++row;
        if (FAILED(MoveNext())) {
            m_bEOF = true;
        }
    }
    if (row != capacity) {
        SAFEARRAYBOUND shrunk{static_cast<ULONG>(row), 0};
        if (FAILED(SafeArrayRedim(array, &shrunk))) {
            SafeArrayDestroy(array);
            return E_OUTOFMEMORY;
        }
    }
    // The caller's value is replaced: the caller handed its old one over.
    VariantClear(out);
    out->vt = VT_ARRAY | VT_VARIANT;
    out->parray = array;
    return S_OK;
}

HRESULT CGeoRecordset::get_Fields(IGeoFields** out) noexcept {
    return Guard(nullptr, [&]() -> HRESULT {
        CSyncLock lock(m_lock);
        lock.Lock(INFINITE);
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        ComPtr<CGeoFields> fields;
        try {
            fields = MakeComObject<CGeoFields>();
        } catch (const std::bad_alloc&) {
            return ReportFailure(u"IGeoRecordset::get_Fields: Could not create new Fields object",
                                 E_OUTOFMEMORY);
        }
        EnsureRecord();
        int32_t count = 0;
        const layers::GeoFieldDescriptor* table = nullptr;
        if (!m_record->GetColumns(count, table)) {
            return E_FAIL;
        }
        for (const int32_t index : m_columns) {
            ComPtr<CGeoField> field;
            try {
                field = MakeComObject<CGeoField>();
            } catch (const std::bad_alloc&) {
                return ReportFailure(
                    u"IGeoRecordset::get_Fields: Could not create new Fields object",
                    E_OUTOFMEMORY);
            }
            const bool described = table != nullptr && index >= 0 && index < count;
            field->Init(this, described ? &table[index] : nullptr, index);
            const HRESULT added = fields->Add(field.Get());
            if (FAILED(added)) {
                return ReportFailure(
                    u"IGeoRecordset::get_Fields: Could not add Fields object to collection", added);
            }
        }
        return fields->QueryInterface(IID_IGeoFields, reinterpret_cast<void**>(out));
    });
}

HRESULT CGeoRecordset::get_State(LONG* out) noexcept {
    return Guard(u"CGeoRecordset::get_State: Unknown exception", [&]() -> HRESULT {
        if (out == nullptr) {
            return E_POINTER;
        }
        WaitForFetch();
        *out = m_state.load();
        return S_OK;
    });
}

HRESULT CGeoRecordset::Cancel() noexcept {
    return Guard(nullptr, [&]() -> HRESULT {
        // Not the recordset's lock, which a running fetch holds: the tree's own, so that an
        // Open on another thread cannot delete the tree under this walk.
        const std::lock_guard<std::mutex> tree(m_treeLock);
        if (GeoPredicate* root = Root(); root != nullptr) {
            root->Cancel();
        }
        return S_OK;
    });
}

void CGeoRecordset::FinalRelease() noexcept {
    Close();
}

// The connection is the layer model object itself: the recordset reads the model's open files
// and its total rectangle directly. A connection of another kind has neither.
HRESULT CGeoRecordset::OnActiveConnection() {
    m_model = dynamic_cast<layers::CLayerGeoConnection*>(m_connection.Get());
    return S_OK;
}

const std::vector<CDataAccess*>* CGeoRecordset::GetLayerData() const noexcept {
    return m_model == nullptr ? nullptr : &m_model->DataAccesses();
}

void CGeoRecordset::GetExtent(GeoRect& out) {
    if (m_model == nullptr) {
        GeoQueryParser::GetExtent(out);
        return;
    }
    out = m_model->TotalRect();
}

HRESULT CGeoRecordset::RecordGetActualSize(int32_t /*index*/, LONG* /*out*/) noexcept {
    return Guard(nullptr, [&]() -> HRESULT {
        CSyncLock lock(m_lock);
        lock.Lock(INFINITE);
        return E_NOTIMPL;
    });
}

HRESULT CGeoRecordset::RecordGetValue(int32_t index, VARIANT* out) noexcept {
    return Guard(nullptr, [&]() -> HRESULT {
        CSyncLock lock(m_lock);
        lock.Lock(INFINITE);
        if (!m_record) {
            return ReportFailure(u"IGeoRecordset::RecordGetValue: No current record");
        }
        if (out == nullptr) {
            return E_POINTER;
        }
        return index >= 0 && m_record->GetColumnValue(index, *out) ? S_OK : E_FAIL;
    });
}

HRESULT CGeoRecordset::RecordPutValue(int32_t /*index*/, VARIANT /*value*/) noexcept {
    return Guard(nullptr, [&]() -> HRESULT {
        CSyncLock lock(m_lock);
        lock.Lock(INFINITE);
        return E_NOTIMPL;
    });
}

HRESULT CGeoRecordset::RecordGetOriginalValue(int32_t index, VARIANT* out) noexcept {
    return RecordGetValue(index, out);
}

HRESULT CGeoRecordset::RecordGetUnderlyingValue(int32_t /*index*/, VARIANT* /*out*/) noexcept {
    return Guard(nullptr, [&]() -> HRESULT {
        CSyncLock lock(m_lock);
        lock.Lock(INFINITE);
        return E_NOTIMPL;
    });
}

void CGeoRecordset::ResetResults() {
    m_bEOF = true;
    m_record.reset();
    m_columns.clear();
    {
        const std::lock_guard<std::mutex> tree(m_treeLock);
        ClearQuery();
    }
    m_state = geoStateClosed;
}

void CGeoRecordset::WaitForFetch() {}

HRESULT CGeoRecordset::FillFromRoot(std::unique_ptr<GeoPredicate> root, bool async) {
    {
        const std::lock_guard<std::mutex> tree(m_treeLock);
        SetQueryRoot(std::move(root));
    }
    if (Root() == nullptr) {
        return S_OK;
    }
    EnsureRecord();
    int32_t count = 0;
    const layers::GeoFieldDescriptor* table = nullptr;
    if (m_record->GetColumns(count, table) && table != nullptr) {
        for (int32_t i = 0; i < count; ++i) {
            m_columns.push_back(i);
        }
    }
    Root()->SetFieldMask(GetRequiredFieldMask());
    if (async) {
        m_state = geoStateFetching;
        return S_OK;
    }
    m_state = geoStateOpen;
    const HRESULT first = MoveFirst();
    return FAILED(first) ? first : S_OK;
}

bool CGeoRecordset::BuildColumnList() {
    EnsureRecord();
    int32_t count = 0;
    const layers::GeoFieldDescriptor* table = nullptr;
    if (!m_record->GetColumns(count, table) || table == nullptr) {
        return false;
    }
    for (const SelectColumn& column : SelectList()) {
        if (column.token == kStarToken) {
            for (int32_t i = 0; i < count; ++i) {
                m_columns.push_back(i);
            }
            continue;
        }
        const std::u16string wanted = Upper(Widen(column.name.c_str()).c_str());
        bool found = false;
        for (int32_t i = 0; i < count && !found; ++i) {
            if (Upper(Widen(NameOf(table[i]).c_str()).c_str()) == wanted) {
                m_columns.push_back(i);
                found = true;
            }
        }
        if (found) {
            continue;
        }
        int32_t groupCount = 0;
        const int32_t* group = nullptr;
        if (m_record->GetColumnGroup(column.name.c_str(), groupCount, group) && group != nullptr) {
            m_columns.insert(m_columns.end(), group, group + groupCount);
        } else {
            m_columns.push_back(-1);
        }
    }
    return true;
}

// The field masks of the selected columns joined; all ones when the record has no column table.
// A fresh record answers, so the current row stays as it is.
int32_t CGeoRecordset::GetRequiredFieldMask() {
    uint32_t mask = 0;
    try {
        const std::unique_ptr<layers::GeoRecordBase> record = CreateRecord();
        int32_t count = 0;
        const layers::GeoFieldDescriptor* table = nullptr;
        if (!record || !record->GetColumns(count, table) || table == nullptr) {
            return -1;
        }
        for (const int32_t index : m_columns) {
            if (index >= 0 && index < count) {
                mask |= table[index].fieldMask;
            }
        }
    } catch (...) {
        // The mask built so far is returned.
    }
    return static_cast<int32_t>(mask);
}

#define GEO_NOTIMPL(signature)                                                                     \
    HRESULT CGeoRecordset::signature noexcept {                                                    \
        return E_NOTIMPL;                                                                          \
    }

GEO_NOTIMPL(get_AbsolutePosition(LONG* /*out*/))
GEO_NOTIMPL(put_AbsolutePosition(LONG /*value*/))
GEO_NOTIMPL(putref_ActiveConnection(IDispatch* /*connection*/))
GEO_NOTIMPL(get_BOF(VARIANT_BOOL* /*out*/))
GEO_NOTIMPL(get_Bookmark(VARIANT* /*out*/))
GEO_NOTIMPL(put_Bookmark(VARIANT /*value*/))
GEO_NOTIMPL(get_CacheSize(LONG* /*out*/))
GEO_NOTIMPL(put_CacheSize(LONG /*value*/))
GEO_NOTIMPL(get_CursorType(LONG* /*out*/))
GEO_NOTIMPL(put_CursorType(LONG /*value*/))
GEO_NOTIMPL(get_LockType(LONG* /*out*/))
GEO_NOTIMPL(put_LockType(LONG /*value*/))
GEO_NOTIMPL(get_MaxRecords(LONG* /*out*/))
GEO_NOTIMPL(put_MaxRecords(LONG /*value*/))
GEO_NOTIMPL(get_RecordCount(LONG* /*out*/))
GEO_NOTIMPL(putref_Source(IDispatch* /*source*/))
GEO_NOTIMPL(AddNew(VARIANT /*fieldList*/, VARIANT /*values*/))
GEO_NOTIMPL(CancelUpdate())
GEO_NOTIMPL(Delete(LONG /*affectRecords*/))
GEO_NOTIMPL(Move(LONG /*numRecords*/, VARIANT /*start*/))
GEO_NOTIMPL(MoveLast())
GEO_NOTIMPL(Requery(LONG /*options*/))
GEO_NOTIMPL(_xResync(LONG /*affectRecords*/))
GEO_NOTIMPL(Update(VARIANT /*fields*/, VARIANT /*values*/))
GEO_NOTIMPL(get_AbsolutePage(LONG* /*out*/))
GEO_NOTIMPL(put_AbsolutePage(LONG /*value*/))
GEO_NOTIMPL(get_EditMode(LONG* /*out*/))
GEO_NOTIMPL(get_Filter(VARIANT* /*out*/))
GEO_NOTIMPL(put_Filter(VARIANT /*value*/))
GEO_NOTIMPL(get_PageCount(LONG* /*out*/))
GEO_NOTIMPL(get_PageSize(LONG* /*out*/))
GEO_NOTIMPL(put_PageSize(LONG /*value*/))
GEO_NOTIMPL(get_Sort(BSTR* /*out*/))
GEO_NOTIMPL(put_Sort(BSTR /*value*/))
GEO_NOTIMPL(get_Status(LONG* /*out*/))
GEO_NOTIMPL(_xClone(IGeoRecordset** /*out*/))
GEO_NOTIMPL(UpdateBatch(LONG /*affectRecords*/))
GEO_NOTIMPL(CancelBatch(LONG /*affectRecords*/))
GEO_NOTIMPL(get_CursorLocation(LONG* /*out*/))
GEO_NOTIMPL(put_CursorLocation(LONG /*value*/))
GEO_NOTIMPL(NextRecordset(VARIANT* /*recordsAffected*/, IGeoRecordset** /*out*/))
GEO_NOTIMPL(Supports(LONG /*cursorOptions*/, VARIANT_BOOL* /*out*/))
GEO_NOTIMPL(get_Collect(VARIANT /*index*/, VARIANT* /*out*/))
GEO_NOTIMPL(put_Collect(VARIANT /*index*/, VARIANT /*value*/))
GEO_NOTIMPL(get_MarshalOptions(LONG* /*out*/))
GEO_NOTIMPL(put_MarshalOptions(LONG /*value*/))
GEO_NOTIMPL(Find(BSTR /*criteria*/, LONG /*skipRecords*/, LONG /*searchDirection*/,
                 VARIANT /*start*/))
GEO_NOTIMPL(get_DataSource(IUnknown** /*out*/))
GEO_NOTIMPL(putref_DataSource(IUnknown* /*source*/))
GEO_NOTIMPL(Save(VARIANT /*destination*/, LONG /*persistFormat*/))
GEO_NOTIMPL(get_ActiveCommand(IDispatch** /*out*/))
GEO_NOTIMPL(put_StayInSync(VARIANT_BOOL /*value*/))
GEO_NOTIMPL(get_StayInSync(VARIANT_BOOL* /*out*/))
GEO_NOTIMPL(GetString(LONG /*stringFormat*/, LONG /*numRows*/, BSTR /*columnDelimiter*/,
                      BSTR /*rowDelimiter*/, BSTR /*nullExpr*/, BSTR* /*out*/))
GEO_NOTIMPL(get_DataMember(BSTR* /*out*/))
GEO_NOTIMPL(put_DataMember(BSTR /*value*/))
GEO_NOTIMPL(CompareBookmarks(VARIANT /*first*/, VARIANT /*second*/, LONG* /*out*/))
GEO_NOTIMPL(Clone(LONG /*lockType*/, IGeoRecordset** /*out*/))
GEO_NOTIMPL(Resync(LONG /*affectRecords*/, LONG /*resyncValues*/))

#undef GEO_NOTIMPL

} // namespace geoquery
