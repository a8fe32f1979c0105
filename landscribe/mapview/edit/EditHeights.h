// Heights of an object stored with them (a 3-D metric) while its plane
// line is edited in the map window. The edit line holds only X and Y; when
// the line is written back, each vertex that stayed (or was dragged) keeps
// its own height and each new vertex takes a height interpolated along the
// line between the nearest vertices with known heights on either side, so
// that editing never turns a 3-D object into a plane one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "landscribe/kernel/MyTypes.h"

class TPolyMetric;
class ISFFile;

// Reference points with their heights, looked up by exact position or
// within a tolerance.
class THeightRef {
 public:
  // Tol 0: positions must be equal; else points within Tol of a reference
  // point (in both coordinates) take its height.
  void Assign(const TPolyMetric& Plane, const std::vector<double>& Z, double Tol);
  // Assign with a tolerance for the rounding of points that went through
  // transforms and back (a tiny share of the coordinates' size).
  void AssignRounded(const TPolyMetric& Plane, const std::vector<double>& Z);
  void Clear();
  [[nodiscard]] bool Empty() const { return fPts.empty(); }
  // The height of the reference point at P; false when none is there.
  [[nodiscard]] bool Find(const TPointDouble& P, double& Z) const;
  // A point that moved from From to To keeps its height.
  void Moved(const TPointDouble& From, const TPointDouble& To);
  // Heights for every point of Line (see the header): known positions keep
  // theirs; runs of unknown points between two known ones of a part are
  // interpolated by length along the line (around the closing point of a
  // closed part); runs at an open end take the nearest known height of the
  // part; a part without any known point takes, point by point, the height
  // of the nearest reference point. False for an empty reference.
  [[nodiscard]] bool HeightsFor(const TPolyMetric& Line, std::vector<double>& Z) const;

 private:
  struct TKeyHash {
    std::size_t operator()(const std::pair<int64_t, int64_t>& K) const {
      return std::size_t(uint64_t(K.first) * 0x9E3779B97F4A7C15ull) ^ std::size_t(uint64_t(K.second) + 0x632BE59BD9B4E019ull);
    }
  };
  std::pair<int64_t, int64_t> Key(const TPointDouble& P) const;
  double Nearest(const TPointDouble& P) const;
  std::vector<TPointDouble> fPts;
  std::vector<double> fZ;
  double fTol = 0;
  std::unordered_map<std::pair<int64_t, int64_t>, int32_t, TKeyHash> fIndex;  // key -> first point
  std::unordered_map<std::pair<int64_t, int64_t>, double, TKeyHash> fMoved;   // new positions
};

// The heights of the object picked for editing. Start is called when the
// object (Hole 0) or one of its holes was loaded into the edit line; it
// does nothing for a plane object.
struct TEditHeights {
  THeightRef Ref;
  int32_t Map = 0, Rec = 0, Hole = 0;
  bool On = false;
  void Start(const TPolyMetric& Line, int32_t Map, int32_t Rec, int32_t Hole);
  void Clear();
  // Heights for Line (the edit line, common plane) when the object Map/Rec
  // has heights; false for a plane object.
  [[nodiscard]] bool For(const TPolyMetric& Line, int32_t Map, int32_t Rec, int32_t Hole, std::vector<double>& Z);
};
extern TEditHeights EditHeights;

// Writes Plane (map coordinates) with the heights Z (one a point) to the
// current object of SF.
[[nodiscard]] bool SetObjMetricZ(ISFFile* SF, const TPolyMetric& Plane, const std::vector<double>& Z);
