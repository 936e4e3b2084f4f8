#pragma once
// The relation index list that the address index writers of testing/ take, made from the
// relation indices an address database binds.

#include <vector>

#include "kernel/geoaccess/DataAccessManager.h"
#include "kernel/locating/AddressDatabase.h"
#include "testing/AddressIndexWriter.h"

// The relation indices of an address database, with the multi-word ones marked.
inline std::vector<addressindex::RelationFiles> RelationFilesOf(CDataAccessManager_Impl& manager) {
    std::vector<addressindex::RelationFiles> files;
    CAddressDatabase names{&manager};
    for (const auto& relation : names.Relations()) {
        files.push_back(
            {relation.name, relation.kind == CAddressDatabase::rkMultiWord ||
                                relation.kind == CAddressDatabase::rkMultiWordPhonetic});
    }
    return files;
}
