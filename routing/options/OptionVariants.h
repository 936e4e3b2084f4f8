#pragma once
// The field arrays inside option lists, written and read.
//
// Option list: VT_ARRAY|VT_VARIANT of two dimensions, 1..2 by 1..n; element (1, k) is the
// option id of entry k (VT_I4), (2, k) its value. Only the entries inside the given bounds are
// read; an entry whose value has a type its reader does not take is skipped.
//
// Field arrays (elements VT_I2):
//   speed table         VT_VARIANT, one dimension 1..32: element k is table element k - 1
//   speed profile       VT_VARIANT, 0..7 by 0..1: the fast and the slow speed of each class
//   network-class table VT_VARIANT, one dimension 0..7
//   dynamic speeds      VT_VARIANT, one dimension 0..31
//   countries           VT_I4, one dimension 0..count-1
//   attribute options   VT_EMPTY, or VT_VARIANT 0..13: VT_BOOL at positions 5 to 8, VT_I4
//                       elsewhere, VT_EMPTY for an option not given
//
// Failures are RtgException: E_OUTOFMEMORY when an array cannot be made; E_INVALIDARG
// "cannot convert entry to country code" and "unknown variant layout" from the countries
// reader (the codes before the failing element stay), and the argument errors of the
// attribute options reader. The out variants are overwritten without being cleared.

#include "platform/com/OwnedVariant.h"
#include "platform/com/Variant.h"
#include "routing/base/MalusValue.h"
#include "routing/options/GeneralOptions.h"
#include "routing/options/SectionOptions.h"

#include <array>
#include <cstdint>
#include <vector>

namespace rtg {

void CreateSpeedTblVariant(VARIANT& out, const std::array<uint8_t, kSpeedTableSize>& table);
void EvaluateSpeedTblVariant(const VARIANT& in, std::array<uint8_t, kSpeedTableSize>& table);
// The speeds as CSectionOptions::GetSpeed reports them (limited to VMax).
void CreateKXSpeedVariant(VARIANT& out, const CSectionOptions& options);
// Fills each row from its fast and slow speed; VMax is not changed.
void EvaluateKXSpeedVariant(const VARIANT& in, SpeedProfileTable& profile);
void CreateNCFactorVariant(VARIANT& out, const std::array<MalusValue, kNetworkClasses>& factors);
void EvaluateNCFactorVariant(const VARIANT& in, std::array<MalusValue, kNetworkClasses>& factors);
void CreateDynamicSpeedVariant(VARIANT& out, const std::array<uint8_t, kSpeedTableSize>& table);
void EvaluateDynamicSpeedVariant(const VARIANT& in, std::array<uint8_t, kSpeedTableSize>& table);

void MakeCountriesVariant(VARIANT& out, const std::vector<BlockedCountryEntry>& countries);
// Empties the list, then reads a single value, an array of variants or an array of longs.
void ReadCountriesVariant(const VARIANT& in, std::vector<BlockedCountryEntry>& countries);

void MakeAttributeOptionsVariant(VARIANT& out, const std::vector<REAttributeOption>& options);
// VT_EMPTY or VT_NULL give the empty list; otherwise fourteen variants, or ArgumentError
// "Invalid dim count for options", "Invalid array size for options", "Invalid type for
// option. VT_BOOL expected" or "Invalid type for option. VT_I4 expected".
std::vector<REAttributeOption> ReadAttributeOptionsVariant(const VARIANT& in);

} // namespace rtg
