// The dispatch helpers: the value of a property put, arguments in call order and out values,
// the snapshot enumerator of variants, and a dual interface's IDispatch half reaching its own
// table and dispatcher.

#include "platform/com/ClassInfo.h"
#include "platform/com/ComObject.h"
#include "platform/com/DualInterface.h"
#include "platform/com/EnumVariant.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Builds a VT_I4 variant by value. It owns no memory, so the temporaries the tests pass along need
// no VariantClear.
VARIANT I4(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

TEST(Dispatch, PutValueIsTheNamedOrTheLastArgument) {
    VARIANT args[2] = {I4(7), I4(3)}; // reverse order: the last argument first
    DISPID named = DISPID_PROPERTYPUT;
    // The fields are arguments, names, argument count and named count. Without a name the put
    // value is the last argument in call order: a call (3, 7) is stored as {7, 3}, so slot 0 gives
    // 7.
    DISPPARAMS positional{args, nullptr, 2, 0};
    VARIANT value;
    EXPECT_EQ(DispatchPutValue(positional, VT_I4, &value, nullptr), S_OK);
    EXPECT_EQ(value.lVal, 7);

    VARIANT namedArgs[2] = {I4(9), I4(3)};
    // Named arguments fill the front of the array, so the DISPID_PROPERTYPUT at names[0] belongs
    // to the 9 in slot 0 and the positional 3 follows it.
    DISPPARAMS withName{namedArgs, &named, 2, 1};
    EXPECT_EQ(DispatchPutValue(withName, VT_I4, &value, nullptr), S_OK);
    EXPECT_EQ(value.lVal, 9);

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(DispatchPutValue(none, VT_I4, &value, nullptr), DISP_E_PARAMNOTFOUND);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"x");
    DISPPARAMS bad{&text, nullptr, 1, 0};
    // 99 is no index this block has, so finding 0 afterwards proves that the helper wrote it. The
    // text "x" has no LONG value, which makes the conversion fail.
    UINT argErr = 99;
    EXPECT_NE(DispatchPutValue(bad, VT_I4, &value, &argErr), S_OK);
    EXPECT_EQ(argErr, 0u);
    // The conversion leaves the caller's argument alone, so its BSTR is still the test's to free.
    VariantClear(&text);
}

// The helpers take an index in call order and map it to slot cArgs - 1 - index. With five
// arguments, index 0 is args[4] and index 4 is args[0].
TEST(Dispatch, ArgumentsAreReadInCallOrderAndOutValuesWrittenThroughReferences) {
    LONG number = 0;
    double real = 0.0;
    VARIANT_BOOL flag = VARIANT_FALSE;
    VARIANT any;
    VariantInit(&any);
    VARIANT args[5];
    for (VARIANT& arg : args) {
        VariantInit(&arg);
    }
    // Call order: a number by value, then references to a VARIANT, a LONG, a double, a flag.
    args[4] = I4(11);
    // Each reference variant carries the address of a local above, and that local is where the out
    // value must land.
    args[3].vt = VT_BYREF | VT_VARIANT;
    args[3].pvarVal = &any;
    args[2].vt = VT_BYREF | VT_I4;
    args[2].plVal = &number;
    args[1].vt = VT_BYREF | VT_R8;
    args[1].pdblVal = &real;
    args[0].vt = VT_BYREF | VT_BOOL;
    args[0].pboolVal = &flag;
    DISPPARAMS params{args, nullptr, 5, 0};

    EXPECT_EQ(DispatchArgument(params, 0).lVal, 11);
    // Index 5 is one past the end and would map to slot -1. The answer is a VT_ERROR variant with
    // DISP_E_PARAMNOTFOUND, the Automation form of an argument left out.
    const VARIANT missing = DispatchArgument(params, 5);
    EXPECT_EQ(missing.vt, VT_ERROR);
    EXPECT_EQ(missing.scode, DISP_E_PARAMNOTFOUND);

    UINT argErr = 99;
    // A reference to a VARIANT takes the value with its type, so the empty variant becomes VT_I4.
    // The typed references after it have the value converted to the type they point to.
    EXPECT_EQ(DispatchSetOutArgument(params, 1, I4(42), &argErr), S_OK);
    EXPECT_EQ(any.vt, VT_I4);
    EXPECT_EQ(any.lVal, 42);
    EXPECT_EQ(DispatchSetOutArgument(params, 2, I4(-7), &argErr), S_OK);
    EXPECT_EQ(number, -7);
    EXPECT_EQ(DispatchSetOutArgument(params, 3, I4(3), &argErr), S_OK);
    EXPECT_DOUBLE_EQ(real, 3.0);
    // VARIANT_TRUE is -1, so this passes because the 1 is converted to a flag; storing the bare 1
    // would fail the comparison.
    EXPECT_EQ(DispatchSetOutArgument(params, 4, I4(1), &argErr), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
    // Left out: nothing to write. By value: no place for it.
    EXPECT_EQ(DispatchSetOutArgument(params, 5, I4(1), &argErr), S_OK);
    // Neither the successful writes nor the omitted argument touched the error index.
    EXPECT_EQ(argErr, 99u);
    EXPECT_EQ(DispatchSetOutArgument(params, 0, I4(1), &argErr), DISP_E_TYPEMISMATCH);
    // The error index names the slot, not the call position: index 0 of five arguments is slot 5 -
    // 1 - 0 = 4.
    EXPECT_EQ(argErr, 4u);
    // The argument read through a by-reference variant.
    EXPECT_EQ(DispatchArgument(params, 1).lVal, 42);
}

// A counted object that only answers IUnknown, to watch the references an out argument takes.
class Counted : public ComObject<Counted, IEnumVARIANT> {
public:
    // The enumerator bodies give fixed answers because the test below looks at the object's
    // identity and reference count, not at its values.
    HRESULT Next(ULONG, VARIANT*, ULONG*) override { return S_FALSE; }
    HRESULT Skip(ULONG) override { return S_FALSE; }
    HRESULT Reset() override { return S_OK; }
    HRESULT Clone(IEnumVARIANT**) override { return E_NOTIMPL; }
};

// In call order the arguments are a byte, a text, an IUnknown and an IDispatch, stored in args[3]
// down to args[0].
TEST(Dispatch, ByteTextAndInterfaceOutArgumentsTakeTheirOwnCopies) {
    BYTE byte = 0;
    // The text starts out non-null, so the write has an old value to replace. From then on the
    // variable owns whatever string was written, and the last line of the test frees it.
    BSTR text = SysAllocString(u"old");
    IUnknown* object = nullptr;
    IDispatch* dispatch = nullptr;
    VARIANT args[4];
    for (VARIANT& arg : args) {
        VariantInit(&arg);
    }
    args[3].vt = VT_BYREF | VT_UI1;
    args[3].pbVal = &byte;
    args[2].vt = VT_BYREF | VT_BSTR;
    args[2].pbstrVal = &text;
    args[1].vt = VT_BYREF | VT_UNKNOWN;
    args[1].ppunkVal = &object;
    args[0].vt = VT_BYREF | VT_DISPATCH;
    args[0].ppdispVal = &dispatch;
    DISPPARAMS params{args, nullptr, 4, 0};
    UINT argErr = 99;

    // 200 fits an unsigned byte but not a signed one, whose largest value is 127.
    EXPECT_EQ(DispatchSetOutArgument(params, 0, I4(200), &argErr), S_OK);
    EXPECT_EQ(byte, 200);
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    name.bstrVal = SysAllocString(u"Arial");
    EXPECT_EQ(DispatchSetOutArgument(params, 1, name, &argErr), S_OK);
    EXPECT_EQ(std::u16string(text), u"Arial");
    VariantClear(&name); // the argument holds a copy of its own

    auto counted = MakeComObject<Counted>();
    VARIANT unknown;
    VariantInit(&unknown);
    unknown.vt = VT_UNKNOWN;
    // The variant borrows this pointer without AddRef. It must not be cleared, since VariantClear
    // would release a reference that belongs to counted.
    unknown.punkVal = counted->GetUnknown();
    EXPECT_EQ(DispatchSetOutArgument(params, 2, unknown, &argErr), S_OK);
    EXPECT_EQ(object, counted->GetUnknown());
    // An object without IDispatch cannot go out as one.
    EXPECT_EQ(DispatchSetOutArgument(params, 3, unknown, &argErr), DISP_E_TYPEMISMATCH);
    // Call index 3 of four arguments is slot 4 - 1 - 3 = 0. The refused write leaves the target
    // null.
    EXPECT_EQ(argErr, 0u);
    EXPECT_EQ(dispatch, nullptr);
    // Writing again releases the reference the argument held: only the test's own remains.
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ(DispatchSetOutArgument(params, 2, empty, &argErr), S_OK);
    EXPECT_EQ(object, nullptr);
    // AddRef returns the new count: one held by counted plus this one makes 2. A reference left
    // behind by the out argument would make it 3. The Release below restores the balance.
    EXPECT_EQ(counted->GetUnknown()->AddRef(), 2u);
    counted->GetUnknown()->Release();
    SysFreeString(text);
}

TEST(Dispatch, SnapshotEnumeratorKeepsCopiesTakenAtCreation) {
    VARIANT items[3] = {I4(1), I4(2), I4(3)};
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(CreateVariantSnapshotEnum(items, unknown.ReleaseAndGetAddressOf()), S_OK);
    items[0].lVal = 100; // the snapshot has its own copy
    ComPtr<IEnumVARIANT> values;
    // The creator hands out a plain IUnknown, so the enumerator interface has to be queried for.
    ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT,
                                      reinterpret_cast<void**>(values.ReleaseAndGetAddressOf())),
              S_OK);
    VARIANT got[2];
    ULONG fetched = 0;
    EXPECT_EQ(values->Next(2, got, &fetched), S_OK);
    EXPECT_EQ(got[0].lVal, 1);
    EXPECT_EQ(got[1].lVal, 2);
    ComPtr<IEnumVARIANT> clone;
    // The clone starts at the position of its source, not at the beginning. Two of three items are
    // gone, so asking it for two more yields just the 3, with S_FALSE for the short count.
    ASSERT_EQ(values->Clone(clone.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(clone->Next(2, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(got[0].lVal, 3);
    EXPECT_EQ(CreateVariantSnapshotEnum(items, nullptr), E_POINTER);

    ComPtr<IUnknown> empty;
    // An empty list is not an error: the call still succeeds, and an enumerator over nothing is a
    // valid result.
    ASSERT_EQ(CreateVariantSnapshotEnum({}, empty.ReleaseAndGetAddressOf()), S_OK);
}

// Two dual interfaces on one object, with the same member id meaning different things.
inline constexpr IID IID_IFirstDual = MakeGuid("0E0C4E9A-3C55-4B51-9F0B-6A3F7C2D1B01");
inline constexpr IID IID_ISecondDual = MakeGuid("0E0C4E9A-3C55-4B51-9F0B-6A3F7C2D1B02");

class IFirstDual : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IFirstDual;
    using Base = IDispatch;

protected:
    // Protected and not virtual, so the object cannot be deleted through an interface pointer; its
    // life ends through Release.
    ~IFirstDual() = default;
};

// Same shape as IFirstDual. An object with both has two IDispatch bases, so a direct cast to
// IDispatch is ambiguous and has to go through one of the two interfaces.
class ISecondDual : public IDispatch {
public:
    static constexpr const IID& kIid = IID_ISecondDual;
    using Base = IDispatch;

protected:
    ~ISecondDual() = default;
};

// Each interface gets its own pair of overloads, a name table and a dispatcher. Both tables use id
// 1, so a call that reached the wrong half would show in the result.
class CTwoDuals final
    : public ComObject<CTwoDuals, DualInterface<IFirstDual>, DualInterface<ISecondDual>> {
protected:
    // The tag is there for overload resolution: its type picks the interface and its value is not
    // read.
    std::span<const DispatchName> DispatchNames(const IFirstDual* /*tag*/) const noexcept override {
        return kFirst;
    }
    std::span<const DispatchName>
    DispatchNames(const ISecondDual* /*tag*/) const noexcept override {
        return kSecond;
    }
    // The base number tells which overload ran: id 1 gives 101 here and 201 through the second
    // interface.
    HRESULT DispatchInvoke(const IFirstDual* /*tag*/, DISPID id, WORD, DISPPARAMS&, VARIANT* result,
                           UINT*) override {
        *result = I4(100 + id);
        return S_OK;
    }
    HRESULT DispatchInvoke(const ISecondDual* /*tag*/, DISPID id, WORD, DISPPARAMS&,
                           VARIANT* result, UINT*) override {
        *result = I4(200 + id);
        return S_OK;
    }

private:
    static constexpr DispatchName kFirst[] = {{u"Alpha", 1}};
    static constexpr DispatchName kSecond[] = {{u"Beta", 1}};
};

TEST(Dispatch, EachDualInterfaceReachesItsOwnMembers) {
    ComPtr<CTwoDuals> object = MakeComObject<CTwoDuals>();
    ComPtr<ISecondDual> second;
    ASSERT_EQ(object->QueryInterface(IID_ISecondDual,
                                     reinterpret_cast<void**>(second.ReleaseAndGetAddressOf())),
              S_OK);
    // A borrowed pointer without a reference of its own, valid as long as object holds the
    // instance. The second interface came from QueryInterface and is counted.
    IFirstDual* first = static_cast<IFirstDual*>(object.Get());

    // GetIDsOfNames takes non-const strings, hence the cast. The capitals differ from the table's
    // "Alpha", so this also covers lookup without regard to case.
    LPOLESTR alpha = const_cast<LPOLESTR>(u"ALPHA");
    DISPID id = 0;
    EXPECT_EQ(first->GetIDsOfNames(GUID_NULL, &alpha, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(second->GetIDsOfNames(GUID_NULL, &alpha, 1, 0, &id), DISP_E_UNKNOWNNAME);

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    EXPECT_EQ(first->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.lVal, 101);
    EXPECT_EQ(second->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.lVal, 201);
    // The IID parameter of Invoke is reserved and must be GUID_NULL; even the interface's own IID
    // is refused.
    EXPECT_EQ(
        first->Invoke(1, IID_IFirstDual, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
        DISP_E_UNKNOWNINTERFACE);
    // The dispatchers receive the block as a reference, so a null pointer has to be stopped before
    // it gets to them.
    EXPECT_EQ(first->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, nullptr, &result, nullptr, nullptr),
              E_INVALIDARG);
    // The one description the count announces is there: each interface's own, by its id (an
    // object without class information names none).
    UINT count = 9;
    EXPECT_EQ(first->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    // The casts start from the two interfaces, so the loop visits two different IDispatch
    // subobjects of one object. Comparing with first tells which one it is on.
    for (IDispatch* dual :
         {static_cast<IDispatch*>(first), static_cast<IDispatch*>(second.Get())}) {
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(dual->GetTypeInfo(0, 0, info.ReleaseAndGetAddressOf()), S_OK);
        TYPEATTR* attributes = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
        EXPECT_EQ(attributes->guid, dual == first ? IID_IFirstDual : IID_ISecondDual);
        EXPECT_EQ(attributes->typekind, TKIND_DISPATCH);
        // The attributes belong to the type info and go back before the next line drops that
        // reference.
        info->ReleaseTypeAttr(attributes);
        // With a count of 1 the sole valid index is 0. The failing call must also leave the out
        // pointer null.
        EXPECT_EQ(dual->GetTypeInfo(1, 0, info.ReleaseAndGetAddressOf()), DISP_E_BADINDEX);
        EXPECT_FALSE(info);
    }
}

// The argument block a caller passes is checked before a member sees it: more named arguments
// than arguments, arguments without their array or names without theirs are refused, on the
// dual interfaces' Invoke and in the helpers that read arguments.
TEST(Dispatch, MalformedArgumentBlocksAreRefusedBeforeAnArgumentIsRead) {
    ComPtr<CTwoDuals> object = MakeComObject<CTwoDuals>();
    IFirstDual* first = static_cast<IFirstDual*>(object.Get());
    VARIANT argument = I4(7);
    // Two real entries stand behind the case with two names for one argument, so its refusal comes
    // from the counts and not from a short array.
    DISPID names[2] = {0, DISPID_PROPERTYPUT};
    struct Case {
        DISPPARAMS params;
        HRESULT expected;
    };
    // The four refused blocks are two names for one argument, an argument without its array, a
    // name without its array, and a name with no argument at all. The three valid ones follow.
    // Each case is copied because Invoke takes a pointer to a block that is not const.
    for (Case c : {Case{{&argument, names, 1, 2}, E_INVALIDARG},
                   Case{{nullptr, nullptr, 1, 0}, E_INVALIDARG},
                   Case{{&argument, nullptr, 1, 1}, E_INVALIDARG},
                   Case{{nullptr, names, 0, 1}, E_INVALIDARG}, Case{{&argument, names, 1, 1}, S_OK},
                   Case{{&argument, nullptr, 1, 0}, S_OK}, Case{{nullptr, nullptr, 0, 0}, S_OK}}) {
        SCOPED_TRACE(std::to_string(c.params.cArgs) + "/" + std::to_string(c.params.cNamedArgs));
        EXPECT_EQ(CheckDispParams(c.params), c.expected);
        // Set to 0 in each round, so a 0 after a refusal shows that no member ran, while 100 + 1 =
        // 101 shows that one did.
        VARIANT result = I4(0);
        EXPECT_EQ(
            first->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &c.params, &result, nullptr, nullptr),
            c.expected);
        EXPECT_EQ(result.lVal, SUCCEEDED(c.expected) ? 101 : 0);
        // The code tells the block check from the ordinary outcomes. For the block with no
        // arguments and one name, index 0 would otherwise be a missing argument, which
        // DispatchSetOutArgument answers with S_OK.
        if (FAILED(c.expected)) {
            VARIANT value;
            EXPECT_EQ(DispGetParam(&c.params, 0, VT_I4, &value, nullptr), E_INVALIDARG);
            EXPECT_EQ(DispatchSetOutArgument(c.params, 0, argument, nullptr), E_INVALIDARG);
        }
    }
}

} // namespace
