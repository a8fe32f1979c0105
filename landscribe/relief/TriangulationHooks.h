// The program-wide triangulation (Triangulation), made, emptied and freed
// with the other program-wide work objects.
//
// The triangulation unit owns TTriangle; this unit holds only the variable
// and passes to the map store how the unit makes one, empties its points
// and its edges, and frees it. The main block calls
// RegisterReliefWorkObjects() before the hidden window of the work objects is
// created; tests may hand over functions of their own.
#pragma once

class TTriangle;

extern TTriangle* Triangulation;

// What the triangulation unit provides.
struct TTriangulationFuncs {
  TTriangle* (*Create)() = nullptr;            // an empty triangulation
  void (*ClearSpisPoints)(TTriangle*) = nullptr;  // points, their frame lists, triangles
  void (*ClearSpisEdges)(TTriangle*) = nullptr;   // edges, their frame lists and index
  void (*Free)(TTriangle*) = nullptr;          // with its contents
};

// Made once at start-up, its points and edges emptied at the reset, freed
// at exit. A missing function is skipped.
void RegisterReliefWorkObjects(const TTriangulationFuncs& Funcs);

// Hands over the triangulation unit's own TTriangle.
void RegisterReliefWorkObjects();

// Empties the triangulation's points and edges (a new map set: what was
// triangulated belongs to the maps that went).
void ClearTriangulation();
