// The searches of the pages "Выделение 2" and "Выделение 3": objects of
// every open map chosen by measures and properties of their geometry and
// attributes. Each fills the candidates and ends with the overwrite merge
// (the loss question applies). FromSelected: only selected objects are
// looked at. Distances are metres, taken as degrees on geodetic maps (one
// arc second as 30 m); measures are taken in Gauss-Krueger metres.
#pragma once
#include <cstdint>
#include <string>

void SelectByArea(double MinSqM, double MaxSqM, bool FromSelected);
void SelectByLength(double MinM, double MaxM, bool FromSelected);
void SelectSelfIntersecting(bool FromSelected);
void SelectMutualIntersections(bool FromSelected);
// Subjects (code mask, localisation mask on the base localisation digit)
// inside an encloser: an area or a closed line matching EnclosingMask.
// Full: every point inside or on the outline, else any point.
void SelectObjectsInsideObjects(const std::string& EnclosingMask, const std::string& SubjectMask,
                                const std::string& SubjectLocMask, bool Full);
void SelectObjectsNearObjects(const std::string& BorderMask, const std::string& BorderLocMask,
                              const std::string& SubjectMask, const std::string& SubjectLocMask, double EpsM);
// False (nothing done) when Step is 0.
[[nodiscard]] bool SelectContoursByHeightStep(const std::string& Mask, const std::string& LocMask, const std::string& AttrName,
                                int64_t Step, bool FromSelected);
void SelectNonNumericAttribute(const std::string& AttrName, bool FromSelected);
void SelectOvershoots(bool OnlySelected);
void Select3DObjects();
void SelectByRecordRange(int32_t From, int32_t To, int32_t Map);
void SelectByPointCount(int64_t Min, int64_t Max, bool FromSelected);
void SelectByClosure(bool FromSelected, bool Closed);
void SelectDuplicateLines(bool FromSelected, double EpsM);
// Select: the duplicates become the selection; otherwise they are deleted.
void FindDuplicatePoints(bool Select, bool SameMap, bool SameCode, int32_t& Count, bool SameAttrs, double EpsM);
