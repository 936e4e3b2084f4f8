/*
 * Turns texts into typed ADO input parameters and runs a statement with them. The three builders
 * each fill a parameter's variant, ADO type and size; the number and GUID builders return nullopt
 * for text that does not fit. The finished vector goes to OpenWithParameters, which takes the
 * connection from the database object and passes it on to RunWithParameters, where the command is
 * built and executed.
 */
#include "addressmonitor/model/AMModelStatements.h"

#include "platform/com/Guid.h"
#include "platform/com/OwnedVariant.h"

#include <algorithm>
#include <array>

namespace addressmonitor {

BoundParameter TextParameter(const std::u16string& text) {
    BoundParameter parameter;
    VARIANT* out = parameter.value.Out();
    out->vt = VT_BSTR;
    out->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    parameter.type = adVarWChar;
    // Counted in characters, not bytes. An empty text gives max(0, 1) = 1, because ADO refuses a
    // variable-length parameter of size 0.
    parameter.size = static_cast<LONG>(std::max<size_t>(text.size(), 1));
    return parameter;
}

std::optional<BoundParameter> NumberParameter(const std::u16string& text) {
    BoundParameter parameter;
    OwnedVariant source;
    source.Get().vt = VT_BSTR;
    source.Get().bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // The conversion is also the test: "12" becomes the double 12.0, while "12a" fails and gives
    // nullopt.
    const HRESULT hr = VariantChangeType(parameter.value.Out(), &source.Get(), 0, VT_R8);
    if (FAILED(hr)) {
        return std::nullopt;
    }
    parameter.type = adDouble;
    parameter.size = sizeof(double);
    return parameter;
}

std::optional<BoundParameter> GuidParameter(const std::u16string& text) {
    GUID guid{};
    // 32 hex digits, 4 hyphens and 2 braces make the 38 characters.
    if (text.size() != 38 || FAILED(IIDFromString(text.c_str(), &guid))) {
        return std::nullopt;
    }
    // The bytes in the order a GUID lies in memory, as the binary columns hold it.
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < 4; ++i) {
        // Lowest byte first: Data1 0x00112233 is written as 33 22 11 00. Shifting keeps this
        // independent of the machine's byte order.
        bytes[i] = static_cast<uint8_t>(guid.Data1 >> (8U * i));
    }
    for (size_t i = 0; i < 2; ++i) {
        bytes[4 + i] = static_cast<uint8_t>(guid.Data2 >> (8U * i));
        bytes[6 + i] = static_cast<uint8_t>(guid.Data3 >> (8U * i));
    }
    std::copy(std::begin(guid.Data4), std::end(guid.Data4), bytes.begin() + 8);
    BoundParameter parameter;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 16);
    // Thrown rather than returned, since nullopt already tells the caller that the text is no
    // GUID.
    if (array == nullptr) {
        throw std::bad_alloc();
    }
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(array, &data))) {
        std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(data));
        SafeArrayUnaccessData(array);
    }
    VARIANT* out = parameter.value.Out();
    out->vt = VT_ARRAY | VT_UI1;
    // The variant takes the array itself, not a copy, so it must not be destroyed here.
    out->parray = array;
    parameter.type = adVarBinary;
    parameter.size = 16;
    return parameter;
}

ComPtr<_Recordset> RunWithParameters(_Connection& connection, const std::u16string& statement,
                                     const std::vector<BoundParameter>& parameters) {
    auto command = CreateAdoObject<_Command>(CLSID_Command);
    command->PutRefActiveConnection(&connection);
    command->PutCommandText(statement);
    for (const auto& p : parameters) {
        auto parameter = command->CreateParameter(u"", p.type, adParamInput, p.size, p.value.Get());
        // The parameters have no names, so their place in the vector alone ties them to the
        // markers.
        command->GetParameters()->Append(parameter.Get());
    }
    return command->Execute(nullptr, nullptr, adCmdText);
}

ComPtr<_Recordset> OpenWithParameters(GeoIndexDB& db, const std::u16string& statement,
                                      const std::vector<BoundParameter>& parameters) {
    auto connection = db.GetConnection();
    if (!connection) {
        throw _com_error(adErrInvalidConnection, db.GetLastErrorText());
    }
    return RunWithParameters(*connection, statement, parameters);
}

} // namespace addressmonitor
