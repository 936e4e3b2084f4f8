#pragma once
// The graphical filter object (IAMFilterDispatch) and its condition collections and condition
// objects, through which scripting clients edit the view's current graphical filter. None is
// creatable by class: the view's IAMDispatch::get_Filter makes filter objects, the filter
// object the collections, the collections the conditions.
//
// They keep no filter data of their own: they work on the view's condition and property
// tables (FilterTables.h) and commit every change at once, which stores the filter in the
// model under the view's current filter name and makes every view of the model reload it. A
// commit that the model refuses answers the model's failure with its error info, and the view
// reloads what the model holds (reporting success there would hide that nothing was stored).
// Save and Remove tell a refusal by their flag (false, S_OK, the model's error info on the
// thread); a refused Remove changes nothing more (going on would define "Standard" with the
// placeholder conditions although nothing was removed). A condition object addresses a row of the
// table: after Add, Remove, Clear or a reload clients fetch conditions again.
//
// Threads: the view's thread; reference counts are interlocked.

#include "addressmonitor/view/AMViewInterfaces.h"
#include "addressmonitor/view/FilterTables.h"
#include "platform/com/ComObject.h"
#include "platform/com/DualInterface.h"

#include <string>
#include <vector>

namespace addressmonitor {

// The view side of the filter object.
class FilterHost {
public:
    virtual VARIANT& ConditionTable() = 0;
    virtual VARIANT& PropertyTable() = 0;
    // The model's filter manager; null without a model or manager.
    virtual ComPtr<IAMGraphicalFilterManager> FilterManager() = 0;
    // The model's filter names, in the model's order.
    virtual std::vector<std::u16string> FilterNames() = 0;
    virtual IAMView4* View() = 0;

protected:
    ~FilterHost() = default;
};

class CAMFilter : public ComObject<CAMFilter, DualInterface<IAMFilterDispatch>> {
public:
    // host: the view (kept alive through its IAMView4).
    explicit CAMFilter(FilterHost& host);

    HRESULT Remove(BSTR name, BOOL* pVal) override;
    HRESULT Save(BSTR name, BOOL* pVal) override;
    HRESULT Clear(BSTR name) override;
    HRESULT get_name(BSTR* pVal) override;
    HRESULT put_name(BSTR newVal) override;
    HRESULT get_DisplayMaxScale(double* pVal) override;
    HRESULT put_DisplayMaxScale(double newVal) override;
    HRESULT get_Textfield1(BSTR* pVal) override;
    HRESULT put_Textfield1(BSTR newVal) override;
    HRESULT get_Textfield2(BSTR* pVal) override;
    HRESULT put_Textfield2(BSTR newVal) override;
    HRESULT get_Textfield3(BSTR* pVal) override;
    HRESULT put_Textfield3(BSTR newVal) override;
    HRESULT get_Text1MaxScale(double* pVal) override;
    HRESULT put_Text1MaxScale(double newVal) override;
    HRESULT get_Text2MaxScale(double* pVal) override;
    HRESULT put_Text2MaxScale(double newVal) override;
    HRESULT get_Text3MaxScale(double* pVal) override;
    HRESULT put_Text3MaxScale(double newVal) override;
    HRESULT get_BigFontMaxScale(double* pVal) override;
    HRESULT put_BigFontMaxScale(double newVal) override;
    HRESULT get_SmallFontMaxScale(double* pVal) override;
    HRESULT put_SmallFontMaxScale(double newVal) override;
    HRESULT get_ColorConditions(IColorConditions** pVal) override;
    HRESULT get_SizeConditions(ISizeConditions** pVal) override;
    HRESULT get_ShapeConditions(IShapeConditions** pVal) override;

    std::span<const DispatchName>
    DispatchNames(const IAMFilterDispatch* tag) const noexcept override;
    HRESULT DispatchInvoke(const IAMFilterDispatch* tag, DISPID id, WORD flags, DISPPARAMS& params,
                           VARIANT* result, UINT* argErr) override;

    // Stores the view's tables under its current filter name; the model's result (S_OK, or
    // its failure after the view reloaded what the model holds).
    HRESULT Commit();
    HRESULT Reshape(EReshapeMode mode, int32_t argument);
    FilterHost& Host() noexcept { return m_host; }

private:
    HRESULT Define(const std::u16string& name);
    HRESULT GetScale(int32_t column, double* pVal);
    HRESULT PutScale(int32_t column, double value);
    HRESULT GetText(int32_t column, BSTR* pVal);
    HRESULT PutText(int32_t column, BSTR value);
    // Reloads the view's tables from the model, keeping the thread's error info.
    void ReloadKeepingError();

    FilterHost& m_host;
    ComPtr<IAMView4> m_view; // keeps the view alive while a client holds this object
};

} // namespace addressmonitor
