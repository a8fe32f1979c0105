/*
 * Makes, empties and frees one program-wide triangulation through a replaceable table of four
 * functions. Registration fills the table and hands three callbacks to the map store; these take
 * no arguments and work on the shared pointer and table.
 */
#include "landscribe/relief/TriangulationHooks.h"

#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/relief/TriangleUnit.h"

TTriangle* Triangulation = nullptr;

namespace {

TTriangulationFuncs gFuncs;

void CreateTriangulation() {
  // An existing triangulation is kept, so a repeated call cannot lose the first one.
  if (Triangulation == nullptr && gFuncs.Create != nullptr) Triangulation = gFuncs.Create();
}

void ResetTriangulation() {
  if (Triangulation == nullptr) return;
  if (gFuncs.ClearSpisPoints != nullptr) gFuncs.ClearSpisPoints(Triangulation);
  if (gFuncs.ClearSpisEdges != nullptr) gFuncs.ClearSpisEdges(Triangulation);
}

void FreeTriangulation() {
  if (Triangulation != nullptr && gFuncs.Free != nullptr) gFuncs.Free(Triangulation);
  // Cleared even without a Free function, so a later reset does nothing and a later create starts
  // anew.
  Triangulation = nullptr;
}

}  // namespace

void RegisterReliefWorkObjects(const TTriangulationFuncs& Funcs) {
  gFuncs = Funcs;
  SetNeighbourObjHooks(TNeighbourObj::Triangulation, {CreateTriangulation, ResetTriangulation, FreeTriangulation});
}

void RegisterReliefWorkObjects() {
  // Emptying is refused only while an operation runs on the lists: they
  // stay for it rather than vanish under it.
  RegisterReliefWorkObjects({[]() { return new TTriangle; }, [](TTriangle* T) { (void)T->ClearSpisPoints(); },
                             [](TTriangle* T) { (void)T->ClearSpisEdges(); }, [](TTriangle* T) { delete T; }});
}

void ClearTriangulation() { ResetTriangulation(); }
