// Operations on whole objects of one map: reverse, split a line at a
// vertex, subtract and unite areas, cut an area by a line, join two lines,
// and write one object out as a map of its own. Each that changes the map
// runs as an edit of its map (RunMapEdit): when a write fails, the map goes
// back as it was before the operation, and the person is told once.
#pragma once
#include <cstdint>
#include <string>

// Each is false when nothing changed; a map that cannot be written is told,
// with kCantSaveObjectMapText and its file.
[[nodiscard]] bool ReverseActiveObject();
// Cuts the active line at the active vertex of EditLine (already in the
// active map's coordinates).
[[nodiscard]] bool SplitActiveLineAtVertex();
[[nodiscard]] bool SubtractAreaObjects(int32_t Map, int32_t Rec1, int32_t Rec2);
// The result becomes the current record of the map.
[[nodiscard]] bool UnionAreaObjects(int32_t Map, int32_t Rec1, int32_t Rec2);
[[nodiscard]] bool CutAreaByLineObject(int32_t Map, int32_t RecArea, int32_t RecLine);
[[nodiscard]] bool JoinLineObjects(int32_t Map, int32_t Rec1, int32_t Rec2);
// The active object as the only object of a new map FileName (".sf"). False,
// with kCantSaveObjectMapText and the file told, when the name is an open
// map's, the object cannot be read or the map cannot be written; an earlier
// map of the name then stays as it was.
inline constexpr const char* kCantSaveObjectMapText = "Не могу записать файл ";
[[nodiscard]] bool SaveActiveObjectAsMap(const std::string& FileName);

inline constexpr const char* kCannotSplitText = "Нельзя разрезать объект!";
inline constexpr const char* kEngineErrorText = "Ошибка обработки № ";
inline constexpr const char* kOpErrorText = "Ошибка";
// Two areas that neither overlap nor hold one another unite into several
// polygons: the union is refused and nothing changes.
inline constexpr const char* kUnionApartText = "Объекты не пересекаются: объединение не выполнено";
