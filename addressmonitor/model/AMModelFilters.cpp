// The address monitor model's graphical filter manager: the named filters of the geo index and
// the refresh of the model's views.

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/model/AMModel.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/QuietGuard.h"

namespace addressmonitor {

namespace {} // namespace

// Tells each layer view that its data changed, taking the views one at a time from the enumerator.
// Nothing is returned and the result of DataChanged is dropped, so DefineFilter can call this
// after a successful store without its own result changing.
void CAMModel::RefreshViews() {
    ComPtr<IEnumUnknown> views;
    if (FAILED(EnumLayerViews(views.ReleaseAndGetAddressOf())) || !views) {
        return;
    }
    // One string serves every notification; it is owned here and only lent to the views, so it
    // must outlive the loop.
    OwnedBstr blank = OwnedBstr::Adopt(SysAllocString(u" "));
    for (;;) {
        ComPtr<IUnknown> view;
        ULONG fetched = 0;
        // Next answers S_FALSE once fewer than the one requested view is left, so comparing with
        // S_OK ends the loop; SUCCEEDED would let S_FALSE through.
        if (views->Next(1, view.ReleaseAndGetAddressOf(), &fetched) != S_OK || fetched != 1) {
            break;
        }
        ComPtr<IAMView> amView;
        // A view that does not offer IAMView is skipped, and the loop goes on with the next one.
        if (view && SUCCEEDED(view->QueryInterface(IID_IAMView, amView.PutVoid())) && amView) {
            (void)amView->DataChanged(0, 0, blank.Get());
        }
    }
}

// Stores a filter under the given name. Both variants are in/out: one that arrives as VT_EMPTY or
// VT_NULL is filled with defaults in the caller's own storage before the store.
HRESULT CAMModel::DefineFilter(BSTR bstrFilterName, VARIANT* pvarFilterConditions,
                               VARIANT* pvarFilterProperties, INT nDoRefresh) {
    if (pvarFilterConditions == nullptr || pvarFilterProperties == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!m_db) {
            return E_FAIL;
        }
        if (pvarFilterConditions->vt == VT_EMPTY || pvarFilterConditions->vt == VT_NULL) {
            GeoIndexDB::MakeDefaultFilterConditions(pvarFilterConditions);
        }
        if (pvarFilterProperties->vt == VT_EMPTY || pvarFilterProperties->vt == VT_NULL) {
            GeoIndexDB::MakeDefaultFilterProperties(pvarFilterProperties);
        }
        if (!m_db->StoreFilter(com::BstrText(bstrFilterName), *pvarFilterConditions,
                               *pvarFilterProperties)) {
            ReportLastDatabaseError(u"DefineFilter");
            ReportComError(
                ErrorText(__FILE__, __LINE__, u"DefineFilter", m_db->GetLastErrorText()));
            return E_FAIL;
        }
        // Only the exact value 1 refreshes the views: 0 does not, and neither does VARIANT_TRUE,
        // which is -1.
        if (nDoRefresh == 1) {
            RefreshViews();
        }
        return S_OK;
    });
}

// Deletes the named filter but, unlike DefineFilter, does not refresh the views.
HRESULT CAMModel::RemoveFilter(BSTR bstrFilterName) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!m_db) {
            return E_FAIL;
        }
        if (!m_db->DeleteFilter(com::BstrText(bstrFilterName))) {
            ReportLastDatabaseError(u"RemoveFilter");
            ReportComError(
                ErrorText(__FILE__, __LINE__, u"RemoveFilter", m_db->GetLastErrorText()));
            return E_FAIL;
        }
        return S_OK;
    });
}

// Returns the filter names in one string, in the order the database delivers them. The output is
// nulled before the guarded part, so a missing database leaves it null.
HRESULT CAMModel::get_FilterNames(BSTR* pbstrFilterNames) {
    if (pbstrFilterNames == nullptr) {
        return E_POINTER;
    }
    *pbstrFilterNames = nullptr;
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!m_db) {
            return E_FAIL;
        }
        std::vector<std::u16string> names;
        if (!m_db->ReadFilterNames(names)) {
            *pbstrFilterNames = SysAllocString(u"");
            ReportLastDatabaseError(u"get_FilterNames");
            ReportComError(
                ErrorText(__FILE__, __LINE__, u"GetFilterNames", m_db->GetLastErrorText()));
            return E_FAIL;
        }
        std::u16string joined;
        for (const auto& name : names) {
            // The separator goes in front of every name but the first: "A", "B" and "C" become
            // "A/B/C", with no slash at either end.
            if (!joined.empty()) {
                joined += u"/";
            }
            joined += name;
        }
        // A list holding nothing but empty names also ends here.
        if (joined.empty()) {
            return S_OK; // no filter: a null string
        }
        return StringOut(joined, pbstrFilterNames);
    });
}

// Reads the conditions first and the properties second, and both must succeed for S_OK. When the
// second read fails, the conditions variant has already been passed to a successful read, so its
// content does not show whether the call succeeded.
HRESULT CAMModel::get_Filter(BSTR bstrFilterName, VARIANT* pvarFilterConditions,
                             VARIANT* pvarFilterProperties) {
    if (pvarFilterConditions == nullptr || pvarFilterProperties == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!m_db) {
            return E_FAIL;
        }
        const auto name = com::BstrText(bstrFilterName);
        if (!m_db->GetFilterConditions(name, pvarFilterConditions)) {
            ReportComError(ErrorText(__FILE__, __LINE__, u"GetFilter", m_db->GetLastErrorText()));
            return E_FAIL;
        }
        if (!m_db->GetFilterProperties(name, pvarFilterProperties)) {
            ReportLastDatabaseError(u"get_Filter - FilterProperties");
            ReportComError(ErrorText(__FILE__, __LINE__, u"GetFilter", m_db->GetLastErrorText()));
            return E_FAIL;
        }
        return S_OK;
    });
}

} // namespace addressmonitor
