/*
 * Converts drawing objects and line-style records to bytes and back, and opens and saves the
 * containers that hold them as named streams. One TStreamReader moves forward through a stream, so
 * calls must follow the stored order: a fixed-size record, then the objects it counts. The writers
 * append in that same order, with counts taken from the vectors in memory. Exceptions raised while
 * reading a library end as a plain false in OpenSymbolLibrary.
 */
#include "landscribe/mapview/symbols/SymbolRecords.h"

TDrawObj MakeDrawObj(int32_t kind, int32_t color, std::vector<gdi::Point> pts, int32_t fill, int32_t fillColor,
                     int32_t weight) {
  TDrawObj o;
  o.Head.TypeObj = kind;
  o.Head.Color = color;
  o.Head.Weiht = weight;
  o.Head.Fill = fill;
  o.Head.ColorFill = fillColor;
  o.Points = std::move(pts);
  o.Head.NPoint = int32_t(o.Points.size());
  return o;
}

TDrawObj ReadDrawObj(TStreamReader& r) {
  TDrawObj o;
  r.Read(&o.Head, sizeof(saveobj));
  const int32_t n = o.Head.NPoint;
  // Dividing what remains, instead of multiplying n, cannot overflow, and a huge count is refused
  // before resize asks for memory.
  if (n < 0 || size_t(n) > r.Remaining() / sizeof(gdi::Point)) throw EStreamError("Stream read error: point count");
  o.Points.resize(size_t(n));
  if (n > 0) r.Read(o.Points.data(), size_t(n) * sizeof(gdi::Point));
  return o;
}

void ReadDrawObjs(TStreamReader& r, int32_t count, TDrawObjs& out) {
  out.clear();
  if (count <= 0) return;
  // Each object needs at least its 36-byte record: with 100 bytes left, 100 / 36 = 2, so a count
  // of 3 is refused.
  if (size_t(count) > r.Remaining() / sizeof(saveobj)) throw EStreamError("Stream read error: object count");
  out.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) out.push_back(ReadDrawObj(r));
}

void ReadLineStyle(TStreamReader& r, TLineStyle& out) {
  TLineStyleRec& s = out.Rec;
  r.Read(&s, sizeof(TLineStyleRec));
  // NSign and NEnd index the slot arrays below, so the check must come first; 5 passes, 6 raises.
  for (int32_t n : {s.NSimple, s.NDash, s.NDouble, s.NDashOver, s.NSign, s.NEnd})
    if (n < 0 || n > kStyleSlots) throw EStreamError("Line style: element count out of range");
  for (int i = 0; i < s.NSign; ++i) ReadDrawObjs(r, s.Sign[i].Signs.Count, out.Signs[i]);
  for (int i = 0; i < s.NEnd; ++i) {
    // The objects are stored as start, middle, end, although TEndSignLineEl lays its lists out as
    // start, end, middle. WriteLineStyle must keep the same order.
    ReadDrawObjs(r, s.End[i].Start.Count, out.StartSigns[i]);
    ReadDrawObjs(r, s.End[i].Middle.Count, out.MiddleSigns[i]);
    ReadDrawObjs(r, s.End[i].End.Count, out.EndSigns[i]);
  }
}

void AppendBytes(std::string& out, const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
void AppendInt32(std::string& out, int32_t v) { AppendBytes(out, &v, 4); }

void WriteDrawObj(std::string& out, const TDrawObj& o) {
  saveobj h = o.Head;
  // Head.NPoint may be stale after an edit of Points, so the count is set in a copy.
  h.NPoint = int32_t(o.Points.size());
  AppendBytes(out, &h, sizeof h);
  if (!o.Points.empty()) AppendBytes(out, o.Points.data(), o.Points.size() * sizeof(gdi::Point));
}

void WriteLineStyle(std::string& out, const TLineStyle& s) {
  TLineStyleRec rec = s.Rec;
  for (int i = 0; i < kStyleSlots; ++i) {
    rec.Sign[i].Signs.Count = int32_t(s.Signs[i].size());
    rec.End[i].Start.Count = int32_t(s.StartSigns[i].size());
    rec.End[i].Middle.Count = int32_t(s.MiddleSigns[i].size());
    rec.End[i].End.Count = int32_t(s.EndSigns[i].size());
  }
  AppendBytes(out, &rec, sizeof rec);
  for (int i = 0; i < rec.NSign; ++i)
    for (const TDrawObj& o : s.Signs[i]) WriteDrawObj(out, o);
  for (int i = 0; i < rec.NEnd; ++i) {
    for (const TDrawObj& o : s.StartSigns[i]) WriteDrawObj(out, o);
    for (const TDrawObj& o : s.MiddleSigns[i]) WriteDrawObj(out, o);
    for (const TDrawObj& o : s.EndSigns[i]) WriteDrawObj(out, o);
  }
}

bool OpenSymbolLibrary(TStreams& file, const std::string& FileName, char letter, const std::function<void()>& readAll) {
  file.Clear();
  try {
    if (!file.Load(FileName)) {
      file.Clear();
      return false;
    }
    // Leaves without Clear, unlike the failures around it, so the streams can still be counted.
    if (file.GetName(0)[0] != letter) return false;
    readAll();
    return true;
  } catch (const std::exception&) {
    // EStreamError from a damaged stream, or no memory for what it claims.
  }
  file.Clear();
  return false;
}

void SaveSymbolLibrary(const std::string& FileName, char letter, const std::vector<std::string>& streams) {
  TStreams file;
  for (size_t i = 0; i < streams.size(); ++i) {
    // Numbers start at 1, so streams[0] is stored as the letter followed by 1.
    std::string name(1, letter);
    name += std::to_string(i + 1);
    *file.Add(name) = streams[i];
  }
  (void)!file.Save(FileName);  // always true: a file that cannot be written raises EStreamError
}
