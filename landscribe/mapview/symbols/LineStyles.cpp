/*
 * Loads a library of line styles and draws polylines with them. Opening parses the streams into
 * LObj; drawing then cleans the caller's points, makes the pens of the chosen style and hands both
 * to DrawStyleElements. The pens stay until another style is asked for, and NL holds the index of
 * the style they belong to, or -1 when there are none.
 */
#include "landscribe/mapview/symbols/LineStyles.h"

#include "landscribe/mapview/symbols/Strokes.h"
#include "platform/gdi/canvas.h"

void ReadLineStyleStream(const std::string& data, TLineStyle& out) {
  TStreamReader r(data);
  ReadLineStyle(r, out);
}

TZCL::TZCL() = default;
TZCL::~TZCL() { DropLine(); }

bool TZCL::OpenLFile(const std::string& FileName) {
  testfile = false;
  speed = true;
  LObj.clear();
  Pens.clear();
  NL = -1;
  if (!FileL) FileL = std::make_unique<TStreams>();
  testfile = OpenSymbolLibrary(*FileL, FileName, 'L', [this] { ReadStyles(); });
  // A stream that fails midway leaves LObj partly filled, so the list is emptied.
  if (!testfile) LObj.clear();
  return testfile;
}

void TZCL::ReadStyles() {
  Line.reserve(size_t(maxPoints));
  LObj.resize(size_t(FileL->Count()));
  for (int32_t i = 0; i < FileL->Count(); ++i) ReadLineStyleStream(*FileL->GetStream(i), LObj[size_t(i)]);
}

void TZCL::DropLine() {
  Pens.clear();
  NL = -1;
  for (TLineStyle& s : LObj)
    for (int k = 0; k < kStyleSlots; ++k) {
      s.Signs[k].clear();
      s.StartSigns[k].clear();
      s.MiddleSigns[k].clear();
      s.EndSigns[k].clear();
    }
}

void TZCL::DrawLine(void* dc, uint16_t Nom, const gdi::Point* Points, int32_t cPoints, bool inv) {
  gdi::Canvas* c = gdi::Canvas::FromHandle(dc);
  const int32_t idx = Nom == 0 ? 0 : int32_t(Nom) - 1;
  if (!testfile || !c || idx >= int32_t(LObj.size()) || !Points || cPoints < 2) return;
  // The cleaned copy can be shorter than cPoints, so its length is tested again.
  CleanRepeats(Points, cPoints, Line);
  if (Line.size() < 2) return;
  const TLineStyle& s = LObj[size_t(idx)];
  if (idx != NL) {
    Pens.clear();
    for (int k = 0; k < s.Rec.NSimple && k < kStyleSlots; ++k)
      Pens.push_back(SimpleLinePen(s.Rec.Simple[k], gdi::PenMode::Copy));
    NL = idx;
  }
  const gdi::PenMode oldMode = c->pen.mode;
  if (inv) c->pen.mode = gdi::PenMode::Not;
  const std::vector<gdi::Point>* pts = &Line;
  if (!speed) {
    Line2 = Line;
    pts = &Line2;
  }
  DrawStyleElements(*c, s, Pens.data(), pts->data(), int(pts->size()), false);
  c->pen.mode = oldMode;
}
