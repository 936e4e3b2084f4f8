/*
 * Lets the user choose a view's two label fonts and its graphical filter on a dialog page.
 * OnInitPage fills the filter list from the first object's model, ReadObject takes the fonts and
 * filter of a view into the page, and WriteObject puts them back into a view. Between the two, the
 * font buttons change the members in place, while the filter choice lives in the combo box as an
 * index into m_filterNames.
 */
#include "addressmonitor/view/AMPropertyPage.h"

#include "common/component/ComponentHelpers.h"
#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "kernel/layers/LogFontFields.h"
#include "platform/com/Bstr.h"

#include <algorithm>

namespace addressmonitor {
namespace {

constexpr int kBigFontButton = 201;
constexpr int kFilterList = 202;
constexpr int kSmallFontButton = 204;

// The combo box has no CBS_SORT style, so its entries keep the order in which OnInitPage adds
// them. ReadObject and WriteObject need that, because they use a list position as an index into
// m_filterNames.
constexpr DialogItem kItems[] = {
    {kBigFontButton, WC_BUTTONW, u"Große Beschriftung", BS_PUSHBUTTON | WS_TABSTOP, 9, 17, 68, 14},
    {kSmallFontButton, WC_BUTTONW, u"Kleine Beschriftung", BS_PUSHBUTTON | WS_TABSTOP, 10, 35, 68,
     14},
    {kFilterList, WC_COMBOBOXW, nullptr, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 95, 15, 74,
     42},
    {-1, WC_BUTTONW, u"Schriftarten", BS_GROUPBOX, 5, 5, 80, 50},
    {-1, WC_BUTTONW, u"Graphische Filter", BS_GROUPBOX, 90, 5, 85, 30},
};
constexpr DialogTemplate kDialog{
    DS_CONTROL | WS_CHILD, WS_EX_CONTROLPARENT, 0, 0, 181, 131, nullptr, kItems};

// Reads or writes one of the view's two label fonts.
template <typename Getter> void ReadFont(IAMView* view, Getter getter, LOGFONTW& font) {
    // The lambda takes the whole field list as a pack, so one template serves both getters; the
    // getter's parameters must follow the order ReadLogFontFields uses.
    ReadLogFontFields(font, [&](auto... fields) { return (view->*getter)(fields...); });
}
template <typename Setter> void WriteFont(IAMView* view, Setter setter, const LOGFONTW& font) {
    WriteLogFontFields(font, [&](auto... fields) { return (view->*setter)(fields...); });
}

} // namespace

std::vector<std::u16string> SplitFilterNames(const std::u16string& names) {
    std::vector<std::u16string> split;
    size_t start = 0;
    for (;;) {
        const size_t slash = names.find(u'/', start);
        // On the last name slash is npos and the count becomes huge, which substr cuts to the rest
        // of the text. "A//B" gives "A", an empty name and "B".
        split.push_back(names.substr(start, slash - start));
        if (slash == std::u16string::npos) {
            return split;
        }
        start = slash + 1;
    }
}

CAMPropertyPage::CAMPropertyPage() : PropertyPage(kDialog, u"Fonts And Filters") {}

void CAMPropertyPage::OnInitPage() {
    m_filterNames.clear();
    if (IUnknown* object = FirstObject()) {
        ComPtr<IAMGraphicalFilterManager> filters;
        const ComPtr<ILayerModel> model = GetLayerModel(object);
        if (model &&
            SUCCEEDED(model->QueryInterface(IID_IAMGraphicalFilterManager, filters.PutVoid()))) {
            m_filterNames = SplitFilterNames(
                com::TextProperty(filters.Get(), &IAMGraphicalFilterManager::get_FilterNames));
        }
    }
    // The list has to be filled before ReadObject runs, which selects an entry by its index.
    for (const std::u16string& name : m_filterNames) {
        AddComboText(kFilterList, name.c_str());
    }
    LoadPage();
}

void CAMPropertyPage::ReadObject(IUnknown* object) {
    ComPtr<IAMView> view;
    if (FAILED(object->QueryInterface(IID_IAMView, view.PutVoid()))) {
        return;
    }
    ReadFont(view.Get(), &IAMView::get_BigFont, m_bigFont);
    ReadFont(view.Get(), &IAMView::get_SmallFont, m_smallFont);
    const std::u16string current = com::TextProperty(view.Get(), &IAMView::get_CurrentFilter);
    // The last entry equal to the current filter; the first entry when none is.
    const auto found = std::find(m_filterNames.rbegin(), m_filterNames.rend(), current);
    // The distance to rend, less one, is the forward index: for "A", "B", "A" and current "A",
    // found is rbegin, the distance 3 and the index 2.
    SelectComboIndex(kFilterList,
                     found == m_filterNames.rend()
                         ? 0
                         : static_cast<int>(std::distance(found, m_filterNames.rend()) - 1));
}

void CAMPropertyPage::WriteObject(IUnknown* object) {
    ComPtr<IAMView> view;
    if (FAILED(object->QueryInterface(IID_IAMView, view.PutVoid()))) {
        return;
    }
    WriteFont(view.Get(), &IAMView::put_BigFont, m_bigFont);
    WriteFont(view.Get(), &IAMView::put_SmallFont, m_smallFont);
    const int selected = ComboIndex(kFilterList);
    // Without a valid selection the name stays empty, which CAMView::put_CurrentFilter takes as a
    // reload of the filter it already has.
    const std::u16string filter =
        selected >= 0 && static_cast<size_t>(selected) < m_filterNames.size()
            ? m_filterNames[static_cast<size_t>(selected)]
            : std::u16string();
    view->put_CurrentFilter(ExtBSTR(filter.c_str()).Get());
}

void CAMPropertyPage::OnControlChanged(int code, int id, HWND control) {
    if (code == BN_CLICKED && (id == kBigFontButton || id == kSmallFontButton)) {
        PickFont(id == kBigFontButton ? m_bigFont : m_smallFont);
        return;
    }
    CPropertyPageBase::OnControlChanged(code, id, control);
}

} // namespace addressmonitor
