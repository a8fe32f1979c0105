/*
 * Reads, writes, measures and draws vector signs. OpenVFile has the container loaded and each
 * stream decoded into VObj through ReadSigns; drawing and measuring then work from VObj and reach
 * it through Sign, which gives null until testfile is set. A library must therefore be opened
 * before anything is drawn or measured.
 */
#include "landscribe/mapview/symbols/VectorSigns.h"

#include <algorithm>
#include <cmath>

#include "landscribe/mapview/symbols/SignDraw.h"
#include "platform/gdi/canvas.h"

void ReadVectorSign(const std::string& data, TVectorSign& out) {
  TStreamReader r(data);
  const int32_t n = r.ReadInt32();
  // A limit of its own, besides the test against the stream's length in ReadDrawObjs; 1001 objects
  // still pass.
  if (n < 0 || n > TZCV::kMaxObjects) throw EStreamError("Vector sign: object count out of range");
  out.XC = r.ReadInt32();
  out.YC = r.ReadInt32();
  out.SizeValue = r.ReadInt32();
  ReadDrawObjs(r, n, out.Objs);
}

void WriteVectorSign(std::string& out, const TVectorSign& s) {
  AppendInt32(out, int32_t(s.Objs.size()));
  AppendInt32(out, s.XC);
  AppendInt32(out, s.YC);
  AppendInt32(out, s.SizeValue);
  for (const TDrawObj& o : s.Objs) WriteDrawObj(out, o);
}

TZCV::TZCV() = default;
TZCV::~TZCV() = default;

bool TZCV::OpenVFile(const std::string& FileName) {
  testfile = false;
  VObj.clear();
  if (!FileV) FileV = std::make_unique<TStreams>();
  testfile = OpenSymbolLibrary(*FileV, FileName, 'V', [this] { ReadSigns(); });
  // ReadSigns sizes VObj before it decodes, so a failure part-way leaves some signs behind to be
  // dropped.
  if (!testfile) VObj.clear();
  return testfile;
}

void TZCV::ReadSigns() {
  VObj.resize(size_t(FileV->Count()));
  for (int32_t i = 0; i < FileV->Count(); ++i) ReadVectorSign(*FileV->GetStream(i), VObj[size_t(i)]);
}

const TVectorSign* TZCV::Sign(int32_t Nom) const {
  // Signs are numbered from 1, and 0 also means the first: Nom 0 and 1 both give index 0, Nom 2
  // gives index 1.
  const int32_t idx = Nom == 0 ? 0 : Nom - 1;
  if (!testfile || idx < 0 || idx >= int32_t(VObj.size())) return nullptr;
  return &VObj[size_t(idx)];
}

void TZCV::DrawVZn(void* dc, uint16_t Nom, int32_t X, int32_t Y, float Kx, float Ky, int32_t angle, bool fill,
                   bool inv) {
  const TVectorSign* s = Sign(Nom);
  gdi::Canvas* c = gdi::Canvas::FromHandle(dc);
  if (!s || !c) return;
  // The canvas belongs to the caller, so its pen mode is put back after drawing.
  const gdi::PenMode oldMode = c->pen.mode;
  if (inv) c->pen.mode = gdi::PenMode::Not;
  XC = s->XC;
  YC = s->YC;
  DrawSignObjects(*c, s->Objs, XC, YC, X, Y, Kx, Ky, angle, fill);
  c->pen.mode = oldMode;
}

void TZCV::GetSizeVZn(uint16_t Nom, int32_t& X, int32_t& Y) const {
  const TVectorSign* s = Sign(Nom);
  if (!s) return;
  int64_t minX = 32000, minY = 32000, maxX = 0, maxY = 0;
  auto take = [&](int64_t x, int64_t y) {
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  };
  for (const TDrawObj& o : s->Objs) {
    for (const gdi::Point& p : o.Points) {
      // A pie's reach is the full circle about its first point. Centre (10, 10) and edge (13, 14)
      // give r = 5, so it spans 5 to 15 and measures 10 each way.
      if (o.Head.TypeObj == 7 && o.Points.size() >= 2) {
        const gdi::Point c = o.Points[0], e = o.Points[1];
        const int64_t r = RoundPx(std::hypot(double(e.x) - c.x, double(e.y) - c.y));
        take(c.x - r, c.y - r);
        take(c.x + r, c.y + r);
      } else {
        take(p.x, p.y);
      }
    }
  }
  X = int32_t(std::clamp<int64_t>(maxX - minX, INT32_MIN, INT32_MAX));
  Y = int32_t(std::clamp<int64_t>(maxY - minY, INT32_MIN, INT32_MAX));
}

double TZCV::GetSizeVZnMM(int32_t Nom) const {
  const TVectorSign* s = Sign(Nom);
  if (!s) return 0;
  const double v = s->SizeValue / 10000.0;
  // Values up to 128 count as not given: 128 yields 0, 129 yields 0.0129, and 35000 yields 3.5 mm.
  return v > 0.0128 ? v : 0;
}
