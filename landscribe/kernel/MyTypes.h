// The program's plain records: points, boxes, coefficients, attributed
// points, fixed arrays and the heads of the work buffers. Records are packed
// little-endian layouts; where one is stored in a file (map header, workspace,
// object list) this layout is the file layout, so the sizes are checked below.
#pragma once
#include <cstdint>

#pragma pack(push, 1)

// A point of a map: X northing, Y easting (metres), or latitude and
// longitude (degrees) on a geographic map.
struct TPointDouble {
  double X;
  double Y;
};

// A point with a height, or geocentric coordinates.
struct TXYZ {
  double X;
  double Y;
  double Z;
};

// Bounding box in map coordinates.
struct TGabarit {
  double Xmin;
  double Ymin;
  double Xmax;
  double Ymax;
};

struct TRectDouble {
  double Left;
  double Top;
  double Right;
  double Bottom;
};

// A quadrilateral by its four corners in order (sheet frames).
struct TFrameDouble {
  double X1, Y1;
  double X2, Y2;
  double X3, Y3;
  double X4, Y4;
};

// The bounding box of one map object.
struct TObjGab {
  int32_t NZap;  // record number
  TGabarit Gab;
};

// Affine transform of the plane: x' = a*x + b*y + c, y' = d*x + e*y + f.
struct KoefAfType {
  double a, b, c, d, e, f;
};

// Up to 100 control points: point i (1 <= i <= Count) is (X[i-1], Y[i-1]).
struct TArrPointsXY {
  int32_t Count;
  double X[100];
  double Y[100];
};

struct T3Int {
  int32_t Int1;
  int32_t Int2;
  int32_t Int3;
};

// The Double lies at byte 4, unaligned.
struct TDoubleInt {
  int32_t ValInt;
  double ValDouble;
};

// A point with the marks the polygon overlay keeps per vertex.
struct TPointAttr {
  double X;
  double Y;
  int32_t eq;
  int32_t tag;
  bool inner;
  bool see;
};

// The platform's integer point (screen pixels).
struct TPoint {
  int32_t X;
  int32_t Y;
};

// Elements of the work buffers shared by the crossing finder and the
// triangulation.
struct TElPoint {
  int32_t Tag;  // the point's number; 0 once removed
  double X;
  double Y;
  double H;          // height, or the attribute of the line
  int32_t NumbLine;  // line number, or the vertex in the caller's metric
};

struct TElEdge {
  int32_t N1;
  int32_t N2;
  int32_t NLeft;
  int32_t NRight;
  int32_t NumbLine;
  bool FlagLeft;
  bool FlagRight;
  int32_t NLeftOut;
  int32_t Reserv1;
  int32_t Reserv2;
};

struct TElTriangle {
  int32_t N1;
  int32_t N2;
  int32_t N3;
};

// One cell of a grid of points; Items holds CountMem point numbers.
struct TElFrame {
  int32_t Count;
  bool FlagFree;
  int32_t NumbMain;
  int32_t CountMem;
  int32_t X1, Y1, X2, Y2;
  int32_t* Items;
};

// One cell of a grid of edges; Items holds CountMem edge numbers.
struct TElFrameEdges {
  int32_t Count;
  int32_t CountMem;
  TGabarit Gab;
  int32_t* Items;
};

#pragma pack(pop)

static_assert(sizeof(TPointDouble) == 16);
static_assert(sizeof(TXYZ) == 24);
static_assert(sizeof(TGabarit) == 32);
static_assert(sizeof(TRectDouble) == 32);
static_assert(sizeof(TFrameDouble) == 64);
static_assert(sizeof(TObjGab) == 36);
static_assert(sizeof(KoefAfType) == 48);
static_assert(sizeof(TArrPointsXY) == 1604);
static_assert(sizeof(T3Int) == 12);
static_assert(sizeof(TDoubleInt) == 12);
static_assert(sizeof(TPointAttr) == 26);
static_assert(sizeof(TPoint) == 8);
static_assert(sizeof(TElPoint) == 32);
static_assert(sizeof(TElEdge) == 34);
static_assert(sizeof(TElTriangle) == 12);

// Fixed arrays. A caller's buffer of one of these types holds the nominal
// number of elements (64000 points and 1000 parts per object in the map
// object's metric calls); a container reaches its own storage through the
// pointer type, with as many elements as its capacity.
constexpr int32_t kMaxPointsInArr = 64000;  // TPointsDouble, TXYZPoints, TPoints, TPointsAttr
constexpr int32_t kMaxCountInArr = 1000;    // TArrCount, TArrInt, TArrPolyMetric
constexpr int32_t kMaxDoubleInArr = 100;    // TArrDouble
constexpr int32_t kMaxByteInArr = 100;      // TBufByte, TRastrBuffer

using TPointsDouble = TPointDouble[kMaxPointsInArr];
using TXYZPoints = TXYZ[kMaxPointsInArr];
using TPoints = TPoint[kMaxPointsInArr];
using TPointsAttr = TPointAttr[kMaxPointsInArr];
using TArrCount = int32_t[kMaxCountInArr];
using TArrInt = int32_t[kMaxCountInArr];
using TArrDouble = double[kMaxDoubleInArr];
using TBufByte = uint8_t[kMaxByteInArr];
using TRastrBuffer = uint8_t[kMaxByteInArr];

// Pointers to element 1 of the arrays.
using pPointDouble = TPointDouble*;
using pPointsDouble = TPointDouble*;
using pXYZ = TXYZ*;
using pXYZPoints = TXYZ*;
using pPoints = TPoint*;
using pPointsAttr = TPointAttr*;
using pArrCount = int32_t*;
using pArrInt = int32_t*;
using pArrDouble = double*;
using pBufByte = uint8_t*;
using pRastrBuffer = uint8_t*;

// A view of one multi-part geometry; it borrows the storage of a geometry
// and owns nothing.
struct TPolyMetricRec {
  pPointsDouble PointsDouble;
  pArrCount ArrCount;
  int32_t CountPoints;
  int32_t CountPoly;
};

using TArrPolyMetric = TPolyMetricRec[kMaxCountInArr];
using pArrPolyMetric = TPolyMetricRec*;

// A list of Count views; the holder owns the array of views.
struct TRecArrPolyMetric {
  pArrPolyMetric ArrPolyMetric;
  int32_t Count;
};

// Heads of the work buffers of the crossing finder and the triangulation;
// the holder allocates and frees the element storage.
struct TSpisPoints {
  int32_t NumbPoints;
  int32_t NumbPointsMem;
  TElPoint* Point;  // element 1 first
};

struct TSpisEdges {
  int32_t NumbEdges;
  int32_t NumbEdgesMem;
  int32_t NumbActEdge;  // the current edge, 1 after clearing
  TElEdge* Edges;
};

struct TSpisTriangles {
  int32_t NumbTri;
  int32_t NumbTriMem;
  TElTriangle* Tri;
};

struct TSpisFrames {
  int32_t NumbFrOb;  // NumbFrX * NumbFrY
  int32_t NumbFrX;
  int32_t NumbFrY;
  TElFrame* Frames;
};

struct TSpisFramesEdges {
  int32_t NumbFrOb;
  int32_t NumbFrX;
  int32_t NumbFrY;
  TElFrameEdges* Frames;
};
