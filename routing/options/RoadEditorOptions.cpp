// The road editor options: the route-wide automatic configuration flag and the attribute
// options of each section, and the member-less dispatch interface that leads to them.

#include "routing/options/OptionTemplates.h"
#include "routing/options/OptionVariants.h"

namespace rtg {

HRESULT CRouteOptions::put_AllowAutomaticConfiguration(VARIANT_BOOL allow) {
    return PutNative(
        u"put_AllowAutomaticConfiguration", IID_IRoadEditorOptions, nullptr, true, [&] {
            return SetOption(m_General.AllowAutomaticConfiguration, allow != VARIANT_FALSE) == S_OK;
        });
}

HRESULT CRouteOptions::get_AllowAutomaticConfiguration(VARIANT_BOOL* allow) {
    if (allow == nullptr) {
        return E_POINTER;
    }
    return GetNative(u"get_AllowAutomaticConfiguration", IID_IRoadEditorOptions, [&] {
        *allow = m_General.AllowAutomaticConfiguration ? VARIANT_TRUE : VARIANT_FALSE;
    });
}

HRESULT CRouteOptions::put_AttributeOptions(SHORT section, VARIANT options) {
    return PutNative(u"put_AttributeOptions", IID_IRoadEditorOptions, nullptr, true, [&] {
        // A section made here stays when the list is refused; the list itself is replaced only
        // when it reads.
        CSectionOptions& target = m_Sections.Find(section, true);
        std::vector<REAttributeOption> read = ReadAttributeOptionsVariant(options);
        if (read == target.REAttributeOptions) {
            return false;
        }
        target.REAttributeOptions = std::move(read);
        return true;
    });
}

HRESULT CRouteOptions::get_AttributeOptions(SHORT section, VARIANT* options) {
    if (options == nullptr) {
        return E_POINTER;
    }
    VariantInit(options);
    return GetNative(u"get_AttributeOptions", IID_IRoadEditorOptions, [&] {
        MakeAttributeOptionsVariant(*options, SectionForRead(section).REAttributeOptions);
    });
}

std::span<const DispatchName>
CRouteOptions::DispatchNames(const IRoadEditorOptionsDispatch* /*tag*/) const noexcept {
    return {};
}

HRESULT CRouteOptions::DispatchInvoke(const IRoadEditorOptionsDispatch* /*tag*/, DISPID /*id*/,
                                      WORD /*flags*/, DISPPARAMS& /*params*/, VARIANT* /*result*/,
                                      UINT* /*argErr*/) {
    return DISP_E_MEMBERNOTFOUND;
}

} // namespace rtg
