#pragma once
// A snapshot enumerator of variants (IEnumVARIANT), as collections hand it out for
// _NewEnum: the snapshot owns a copy of each variant (OwnedVariant); Next hands out copies the
// caller clears. Built on the generic Enumerator (platform/com/Enumerator.h): clones share the
// snapshot. One thread at a time per enumerator.

#include "platform/com/EnumVariant.h"
#include "platform/com/Enumerator.h"
#include "platform/com/OwnedVariant.h"

struct VariantEnumPolicy {
    using Stored = OwnedVariant;
    using Out = VARIANT;
    static HRESULT Copy(Out& out, const Stored& in) {
        VariantInit(&out);
        return VariantCopy(&out, &in.Get());
    }
    static void Free(Out& out) { VariantClear(&out); }
};

using VariantEnumerator = Enumerator<IEnumVARIANT, VariantEnumPolicy>;
