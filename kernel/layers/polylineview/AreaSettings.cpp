/*
 * Moves area entries between an AreaPropertySet and a PropertyStore, one indexed key per value.
 * Save and load find an entry by its position alone, so both must use the same key names. Load
 * updates the current entries in place and neither adds nor removes one.
 */
#include "kernel/layers/polylineview/AreaSettings.h"

#include "common/settings/PropertyStore.h"

#include <string>

namespace polylineview {

namespace {

// Entry 3 of "Type" gives "Type[3]". The number is plain ASCII digits, so widening it char by char
// is exact.
ExtBSTR Key(const char16_t* name, size_t entry) {
    const std::string number = std::to_string(entry);
    return ExtBSTR((name + (u"[" + std::u16string(number.begin(), number.end()) + u"]")).c_str());
}

} // namespace

void SaveAreaEntries(PropertyStore& store, const AreaPropertySet& set) {
    for (size_t i = 0; i < set.entries.size(); ++i) {
        const AreaEntry& entry = set.entries[i];
        store.WriteByte(Key(u"Type", i), entry.type);
        store.WriteULong(Key(u"BrushColor", i), entry.brushColor);
        store.WriteULong(Key(u"HatchLineColor", i), entry.hatchLineColor);
        store.WriteLong(Key(u"HatchStyle", i), entry.hatchStyle);
        store.WriteDouble(Key(u"Alphablending", i), entry.alphablending);
    }
}

void LoadAreaEntries(PropertyStore& store, AreaPropertySet& current,
                     const AreaPropertySet& initial) {
    for (size_t i = 0; i < current.entries.size(); ++i) {
        AreaEntry& entry = current.entries[i];
        // A missing type reads as the current one and passes, so the values below then fall back
        // to their defaults.
        if (store.ReadByte(Key(u"Type", i), entry.type) != entry.type) {
            continue;
        }
        const AreaEntry& defaults = i < initial.entries.size() ? initial.entries[i] : entry;
        // Colours pass through the signed read as bits; the casts undo each other.
        entry.brushColor = static_cast<uint32_t>(
            store.ReadLong(Key(u"BrushColor", i), static_cast<int32_t>(defaults.brushColor)));
        entry.hatchLineColor = static_cast<uint32_t>(store.ReadLong(
            Key(u"HatchLineColor", i), static_cast<int32_t>(defaults.hatchLineColor)));
        entry.hatchStyle = store.ReadInt(Key(u"HatchStyle", i), defaults.hatchStyle);
        entry.alphablending = store.ReadDouble(Key(u"Alphablending", i), defaults.alphablending);
    }
}

} // namespace polylineview
