#pragma once
// The consistency check of a multi-word connector: every posting reached from a ".lst" entry
// must lead to a target record whose name has the language of that entry. A diagnostic: it
// changes nothing, logs each violation (channel "ZudoradaZev", level 20) under one heading
// line naming the relation, then the error count and rate, and returns 0 when there is none,
// -4219 otherwise. An unreadable ".lst" entry counts as language 57 with index record 0 alone;
// an unreadable target name as language 57; a word record whose last posting lies before its
// first holds no posting. The lists file and the index must be open and the
// index attached to its target level; both are borrowed for the call. One thread at a time.

#include <cstdint>

#include "kernel/locating/index/IndexDataFile.h"

class MultiWordIndex;

int32_t CheckMultiWordConsistency(const char* relationKey, ListFile& lists, MultiWordIndex& index);
