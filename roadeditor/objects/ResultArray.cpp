#include "roadeditor/objects/ResultArray.h"

#include <new>

std::unique_ptr<VariantArray> MakeResultArray(VARIANT& out, int32_t fields, int32_t rows) {
    if (rows <= 0) {
        VariantInit(&out);
        return nullptr;
    }
    auto array = std::make_unique<VariantArray>(out, fields, 0, rows, 0);
    if (!array->HasData()) {
        // Without its array the list would reach the host as an answer it cannot read.
        array.reset();
        SafeArrayDestroy(out.parray);
        VariantInit(&out);
        throw std::bad_alloc();
    }
    return array;
}
