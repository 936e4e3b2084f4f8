#pragma once
// The relation index list that the address index writers of testing/ take, made from the
// relation indices an address database binds, for the tests that build indices of their own.

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "testing/builders/AddressIndexBuilder.h"

using addressindex::RelationFilesOf;
