#include "roadeditor/objects/ResultArray.h"

std::unique_ptr<VariantArray> MakeResultArray(VARIANT& out, int32_t fields, int32_t rows) {
    if (rows <= 0) {
        VariantInit(&out);
        return nullptr;
    }
    return std::make_unique<VariantArray>(out, fields, 0, rows, 0);
}
