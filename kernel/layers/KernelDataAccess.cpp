/*
 * Keeps the one holder in a function-local static, which C++ initialises once.
 */
#include "kernel/layers/KernelDataAccess.h"

#include "kernel/geoaccess/access/DataAccessManagerHolder.h"

namespace layers {

DataAccessManagerHolder& KernelDataAccess() {
    static DataAccessManagerHolder holder;
    return holder;
}

} // namespace layers
