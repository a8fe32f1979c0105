// The hole operations of the selected-objects window: hole selections by
// walk, by owner and by area, and the map edits of holes (deleting selected
// holes, gathering holes stored as separate areas, cutting and filling
// holes through the map store). Selections end with the hole overwrite
// merge; map edits are immediate and not undoable.
#pragma once
#include <cstdint>
#include <string>

void SelectAllHoles();
// False (with the message) when no object is selected.
[[nodiscard]] bool SelectHolesOfSelected();
// Holes whose part area in square metres lies in [MinArea, MaxArea]; with
// FromSelected only holes already selected are looked at.
void SelectHolesByArea(double MinArea, double MaxArea, bool FromSelected);
void InvertHoleSelection();
// Clears the hole selection when the loss question agrees.
void ClearHoleSelectionAsked();
// Deletes the selected holes from their objects; an area left with one
// part becomes localisation 3. The number of holes deleted.
int32_t DeleteSelectedHoles();
// Turns areas naming their outer object in attribute "191" ("text:N") into
// holes of object number N. False when a map in the old format stops it.
[[nodiscard]] bool CollectHolesByReference(int32_t* Collected = nullptr, int32_t* Errors = nullptr);
void CutHolesByMasks(const std::string& SourceMask, const std::string& CuttingMask);
void CreateObjectsInHoles(const std::string& OwnerMask, const std::string& NewCode, bool OnlySelected);

inline constexpr const char* kNewFormatNeededText = " Файлы должны быть в новом формате ! ";
