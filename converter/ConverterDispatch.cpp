// The dispatch table of IImgrin.

#include "converter/ConverterDispatch.h"

#include "platform/com/OwnedVariant.h"

#include <deque>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace converter {
namespace {

// The arguments of one late-bound call, converted by type and position.
class DispatchArgs {
public:
    // Only the pointers are kept, so the caller's parameters and result must outlive this object.
    // It serves a single call.
    DispatchArgs(DISPPARAMS* params, VARIANT* result, UINT* argErr)
        : m_params(params), m_result(result), m_argErr(argErr) {}
    // A copy would free the same texts a second time, and the pointers given out by Fetch lead
    // into this very object.
    DispatchArgs(const DispatchArgs&) = delete;
    DispatchArgs& operator=(const DispatchArgs&) = delete;
    ~DispatchArgs() {
        // A text this call made and did not hand over is freed; the caller's own never is.
        for (OutSlot& slot : m_outs) {
            // This catches a new text when Finish was not reached or the target had no place for
            // it, such as a VT_I4 reference.
            if (!slot.written && slot.text != nullptr && slot.text != slot.initial) {
                // Ours: made by this call and never handed to the caller.
                SysFreeString(slot.text);
            }
        }
    }

    HRESULT Status() const { return m_status; }

    // The C++ parameter type decides the path: values go through In, which converts them, and
    // pointers go through Out, which gives the address of a slot. Positions count from 0 in
    // declaration order. A BSTR fetched here belongs to m_inputs and lives only as long as this
    // object. BOOL has no branch of its own and builds only because it is the same type as one
    // tested here.
    template <typename T> T Fetch(UINT position) {
        if constexpr (std::is_same_v<T, BSTR>) {
            return In(position, VT_BSTR).bstrVal;
        } else if constexpr (std::is_same_v<T, double>) {
            return In(position, VT_R8).dblVal;
        } else if constexpr (std::is_same_v<T, USHORT>) {
            return In(position, VT_UI2).uiVal;
        } else if constexpr (std::is_same_v<T, BYTE>) {
            return In(position, VT_UI1).bVal;
        } else if constexpr (std::is_same_v<T, ULONG>) {
            return In(position, VT_UI4).ulVal;
        } else if constexpr (std::is_same_v<T, LONG>) {
            return In(position, VT_I4).lVal;
        } else if constexpr (std::is_same_v<T, LONG*>) {
            return &Out(position).number;
        } else if constexpr (std::is_same_v<T, ULONG*>) {
            // Signed and unsigned values share one slot field; they have the same size, so the
            // bits pass unchanged.
            return reinterpret_cast<ULONG*>(&Out(position).number);
        } else {
            static_assert(std::is_same_v<T, BSTR*>, "an argument type of IImgrin");
            return &Out(position).text;
        }
    }

    // Writes the out arguments back and gives the method's result.
    HRESULT Finish(HRESULT hr) {
        for (OutSlot& slot : m_outs) {
            VARIANT* target = slot.target;
            if (target == nullptr) {
                continue;
            }
            if (slot.toResult) {
                // The result variant is initialised and not cleared, since callers may pass it
                // uninitialised and clearing could free a random pointer.
                VariantInit(target);
                if (slot.text != nullptr) {
                    target->vt = VT_BSTR;
                    target->bstrVal = slot.text;
                    slot.written = true;
                } else {
                    target->vt = VT_I4;
                    target->lVal = slot.number;
                }
                continue;
            }
            // The mask strips the by-reference flag: VT_BYREF | VT_I4 is 0x4003 and becomes 3,
            // VT_I4.
            switch (target->vt & VT_TYPEMASK) {
            case VT_I4:
            case VT_INT:
                *target->plVal = slot.number;
                break;
            case VT_UI4:
            case VT_UINT:
                *target->pulVal = static_cast<ULONG>(slot.number);
                break;
            case VT_BOOL:
                *target->pboolVal = slot.number ? VARIANT_TRUE : VARIANT_FALSE;
                break;
            case VT_BSTR:
                // Equal pointers mean that the method left the text alone, and freeing it would
                // destroy the string the caller still holds.
                if (slot.text != *target->pbstrVal) {
                    // The caller's text in the in-out slot is ours to free once ours replaces it.
                    SysFreeString(*target->pbstrVal);
                    *target->pbstrVal = slot.text;
                }
                slot.written = true;
                break;
            case VT_VARIANT:
                // The caller's value in the in-out slot is ours to release before ours goes in.
                VariantClear(target->pvarVal);
                // The caller's variant takes the type of the new value whatever it held before: a
                // text if there is one, otherwise VT_I4, also for unsigned numbers.
                if (slot.text != nullptr) {
                    target->pvarVal->vt = VT_BSTR;
                    target->pvarVal->bstrVal = slot.text;
                    slot.written = true;
                } else {
                    target->pvarVal->vt = VT_I4;
                    target->pvarVal->lVal = slot.number;
                }
                break;
            default:
                break;
            }
        }
        return hr;
    }

private:
    // One slot carries both a number and a text, because the method's parameter type picks the
    // field that is filled and the caller's variant type picks the field that is read back.
    struct OutSlot {
        LONG number = 0;
        BSTR text = nullptr;
        BSTR initial = nullptr; // the caller's text, never freed here
        VARIANT* target = nullptr;
        bool toResult = false;
        bool written = false;
    };

    const VARIANT& In(UINT position, VARTYPE vt) {
        // The entry is added before any test so that there is always something to refer to, even
        // after a failure. CallWith checks the status before it uses the values.
        VARIANT& value = m_inputs.emplace_back().Get();
        // After the first failure nothing more is converted, so the status and the argument index
        // keep describing the first bad argument.
        if (FAILED(m_status)) {
            return value;
        }
        const HRESULT hr = DispGetParam(m_params, position, vt, &value, m_argErr);
        if (FAILED(hr)) {
            m_status = hr;
            // The half-converted value is reset, so the later release of the entry finds nothing
            // to free.
            VariantInit(&value);
        }
        return value;
    }

    OutSlot& Out(UINT position) {
        m_outs.emplace_back();
        OutSlot& slot = m_outs.back();
        if (FAILED(m_status)) {
            return slot;
        }
        const UINT count = m_params->cArgs;
        if (position < count) {
            // Automation passes arguments in reverse order: with 3 arguments, position 0 is
            // rgvarg[2]. The index reported on a mismatch is the one into rgvarg.
            VARIANT* arg = &m_params->rgvarg[count - 1 - position];
            // The pointer members of a variant share one storage, so testing plVal covers every
            // reference type handled below.
            if ((arg->vt & VT_BYREF) == 0 || arg->plVal == nullptr) {
                m_status = DISP_E_TYPEMISMATCH;
                if (m_argErr != nullptr) {
                    *m_argErr = count - 1 - position;
                }
                return slot;
            }
            slot.target = arg;
            // In-out arguments start from the caller's value.
            switch (arg->vt & VT_TYPEMASK) {
            case VT_I4:
            case VT_INT:
                slot.number = *arg->plVal;
                break;
            case VT_UI4:
            case VT_UINT:
                slot.number = static_cast<LONG>(*arg->pulVal);
                break;
            case VT_BOOL:
                slot.number = *arg->pboolVal ? TRUE : FALSE;
                break;
            case VT_BSTR:
                slot.text = *arg->pbstrVal;
                // Remembering the starting pointer is what lets the destructor tell the caller's
                // text from one made by the method.
                slot.initial = slot.text;
                break;
            case VT_VARIANT:
                // Only 32-bit integers are taken over from a variant; with any other content the
                // slot starts from 0 and a null text.
                if (arg->pvarVal->vt == VT_I4 || arg->pvarVal->vt == VT_UI4) {
                    slot.number = arg->pvarVal->lVal;
                }
                break;
            default:
                m_status = DISP_E_TYPEMISMATCH;
                if (m_argErr != nullptr) {
                    *m_argErr = count - 1 - position;
                }
                break;
            }
        } else if (position == count && m_result != nullptr) {
            // Only the argument directly behind the last one passed can go to the result. GetWidth
            // called with just the handle returns the width this way. LoadBMP with 3 arguments
            // binds position 3 here, but position 4 then fails with DISP_E_PARAMNOTFOUND and the
            // method is not called.
            slot.target = m_result;
            slot.toResult = true;
        } else {
            m_status = DISP_E_PARAMNOTFOUND;
        }
        return slot;
    }

    DISPPARAMS* m_params;
    VARIANT* m_result;
    UINT* m_argErr;
    HRESULT m_status = S_OK;
    // Both containers are deques because adding at the end leaves existing elements in place; a
    // vector could move them and break the pointers already fetched.
    std::deque<OwnedVariant> m_inputs;
    std::deque<OutSlot> m_outs;
};

template <typename... Args, size_t... I>
HRESULT CallWith(IImgrin& object, HRESULT (IImgrin::*method)(Args...), DispatchArgs& args,
                 std::index_sequence<I...>) {
    // Braced initialisation converts the arguments from the first to the last.
    std::tuple<Args...> values{args.template Fetch<Args>(static_cast<UINT>(I))...};
    // The method is called only if every argument was accepted, so a bad one has no side effects.
    if (FAILED(args.Status())) {
        return args.Status();
    }
    const HRESULT hr =
        std::apply([&](Args... unpacked) { return (object.*method)(unpacked...); }, values);
    return args.Finish(hr);
}

template <typename... Args>
HRESULT Call(IImgrin& object, HRESULT (IImgrin::*method)(Args...), DispatchArgs& args) {
    return CallWith(object, method, args, std::index_sequence_for<Args...>{});
}

struct Member {
    DISPID id;
    const char16_t* name;
    HRESULT (*call)(IImgrin& object, DispatchArgs& args);
};

// With the method as a template argument, each one gets a plain function of the same type, so
// methods of different signatures fit into one table.
template <auto method> HRESULT Forward(IImgrin& object, DispatchArgs& args) {
    return Call(object, method, args);
}

// Clients may have stored these ids, so an entry keeps its number; the order of the rows does not
// matter, as the search compares ids.
const Member kMembers[] = {
    {1, u"ImportBMP", &Forward<&IImgrin::ImportBMP>},
    {2, u"ExportBMP", &Forward<&IImgrin::ExportBMP>},
    {3, u"ImportGIF", &Forward<&IImgrin::ImportGIF>},
    {4, u"ExportGIF", &Forward<&IImgrin::ExportGIF>},
    {5, u"ExportGIFEx", &Forward<&IImgrin::ExportGIFEx>},
    {6, u"ImportJPG", &Forward<&IImgrin::ImportJPG>},
    {7, u"ExportJPG", &Forward<&IImgrin::ExportJPG>},
    {8, u"ExportJPGEx", &Forward<&IImgrin::ExportJPGEx>},
    {9, u"ConvertDDB2DIB", &Forward<&IImgrin::ConvertDDB2DIB>},
    {10, u"ConvertDIB2DDB", &Forward<&IImgrin::ConvertDIB2DDB>},
    {11, u"GetWidth", &Forward<&IImgrin::GetWidth>},
    {12, u"GetHeight", &Forward<&IImgrin::GetHeight>},
    {13, u"GetColorBitCount", &Forward<&IImgrin::GetColorBitCount>},
    {14, u"GetColorCount", &Forward<&IImgrin::GetColorCount>},
    {15, u"GetPalette", &Forward<&IImgrin::GetPalette>},
    {16, u"ConvertFileBMP2GIF", &Forward<&IImgrin::ConvertFileBMP2GIF>},
    {17, u"ConvertFileBMP2GIFEx", &Forward<&IImgrin::ConvertFileBMP2GIFEx>},
    {18, u"ConvertFileBMP2JPG", &Forward<&IImgrin::ConvertFileBMP2JPG>},
    {19, u"ConvertFileBMP2JPGEx", &Forward<&IImgrin::ConvertFileBMP2JPGEx>},
    {20, u"DDB2DIBStretchDIBits", &Forward<&IImgrin::DDB2DIBStretchDIBits>},
    {21, u"GrayDDB", &Forward<&IImgrin::GrayDDB>},
    {22, u"TransparentBlt", &Forward<&IImgrin::TransparentBlt>},
    {23, u"TransparentBltExt", &Forward<&IImgrin::TransparentBltExt>},
    {24, u"DDBChangeColor", &Forward<&IImgrin::DDBChangeColor>},
    {25, u"EncodeBase64", &Forward<&IImgrin::EncodeBase64>},
    {26, u"DecodeBase64", &Forward<&IImgrin::DecodeBase64>},
    {27, u"LoadGIF", &Forward<&IImgrin::LoadGIF>},
    {28, u"LoadBMP", &Forward<&IImgrin::LoadBMP>},
    {29, u"LoadJPG", &Forward<&IImgrin::LoadJPG>},
    {30, u"LoadPNG", &Forward<&IImgrin::LoadPNG>},
    {31, u"SaveGIF", &Forward<&IImgrin::SaveGIF>},
    {32, u"SaveBMP", &Forward<&IImgrin::SaveBMP>},
    {33, u"SaveJPG", &Forward<&IImgrin::SaveJPG>},
    {34, u"SavePNG", &Forward<&IImgrin::SavePNG>},
    {35, u"LoadGIFExt", &Forward<&IImgrin::LoadGIFExt>},
    {36, u"DrawAlphaChannel", &Forward<&IImgrin::DrawAlphaChannel>},
    {37, u"LoadImage", &Forward<&IImgrin::LoadImage>},
};

std::vector<DispatchName> MakeNames() {
    std::vector<DispatchName> names;
    for (const Member& member : kMembers) {
        names.push_back({member.name, member.id});
    }
    return names;
}

} // namespace

std::span<const DispatchName> ConverterDispatchNames() noexcept {
    // The list is built once, on the first call, and then stays, so the returned span remains
    // valid.
    static const std::vector<DispatchName> names = MakeNames();
    return names;
}

HRESULT InvokeConverter(IImgrin& converter, DISPID id, DISPPARAMS* params, VARIANT* result,
                        UINT* argErr) noexcept {
    // A null argument array is fine as long as the count is 0. This test comes before the search,
    // so bad parameters are reported even for an unknown id.
    if (params == nullptr || (params->cArgs > 0 && params->rgvarg == nullptr)) {
        return E_INVALIDARG;
    }
    for (const Member& member : kMembers) {
        if (member.id == id) {
            try {
                DispatchArgs args(params, result, argErr);
                return member.call(converter, args);
            } catch (...) {
                // Exceptions must not cross the interface. args is destroyed on the way here and
                // frees the texts it still owns.
                return E_OUTOFMEMORY;
            }
        }
    }
    return DISP_E_MEMBERNOTFOUND;
}

} // namespace converter
