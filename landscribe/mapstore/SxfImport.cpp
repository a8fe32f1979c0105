/*
 * Converts one SXF file, mapped whole into memory, into a new map written through the shared
 * WorkMap, with WorkMetric as scratch geometry for the object in hand. Run reads the passport
 * first, since the version, fit coefficients and header values taken from it steer all that
 * follows; it then walks the object records in file order, finishes the map, fills its header and
 * puts it in place. Within a record, separate cursors bound the metric and the semantics, while
 * the file cursor moves only by the record's stated length. The low-level readers report by return
 * value, and TSxfImport turns their answers into messages.
 */
#include "landscribe/mapstore/SxfImport.h"

#include <cmath>
#include <cstring>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/NewMapBuild.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/codepage.h"
#include "platform/sys/file.h"
#include "platform/ui/interaction.h"

namespace {

// Compared with words read low byte first: 0x53, the lowest byte here, is the 'S' that comes first
// in the file.
constexpr uint32_t kSxfMagic = 0x00465853;  // "SXF\0"
constexpr uint32_t kDatMagic = 0x00544144;  // "DAT\0"
constexpr uint32_t kRecordMarker = 0x7FFF7FFF;
constexpr int32_t kRecordHead = 32;
constexpr int32_t kLongPointCount = 0xFFFF;  // the uint16 count defers to the int32 one
constexpr int kSheetNameV3 = 24, kSheetNameV4 = 32;
constexpr size_t kMapNameLen = 20;

// Copies the bytes out because fields in the file sit at unaligned offsets (the version 3 checksum
// is at 10). Nothing is bounds-checked here: the caller must have made sure that off + sizeof(T)
// bytes are there.
template <class T>
T At(const uint8_t* p, int64_t off) {
  T v;
  std::memcpy(&v, p + off, sizeof(T));
  return v;
}

// The 8-bit sheet name with its zero bytes left out.
std::string SheetName(const uint8_t* p, int n) {
  std::string s;
  // Unlike Text8, this goes on past a zero: the bytes A, B, 0, C give "ABC".
  for (int i = 0; i < n; ++i)
    if (p[i] != 0) s += char(p[i]);
  return s;
}

// UTF-16 characters up to the first zero, as Windows-1251.
std::string Utf16Text(const uint8_t* p, int64_t chars) {
  std::u16string u;
  for (int64_t i = 0; i < chars; ++i) {
    // Low byte first, built from single bytes so that the text may start at an odd address.
    char16_t c = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
    if (c == 0) break;
    u += c;
  }
  return sys::Utf16ToCp1251(u);
}

// Text up to the first zero, or all n bytes when there is none.
std::string Text8(const uint8_t* p, int64_t n) {
  const void* z = std::memchr(p, 0, size_t(n));
  return std::string(reinterpret_cast<const char*>(p), z ? size_t(static_cast<const uint8_t*>(z) - p) : size_t(n));
}

// Bytes of one point's X and Y, by element type.
int32_t PlaneBytes(int32_t ElemType) { return ElemType == 1 ? 4 : ElemType == 4 ? 16 : 8; }

// Appends one part of Count points to Metric and moves F past them. Points already in Metric stay,
// so ReadSxfMetric can call this once per part.
[[nodiscard]] bool ReadPoints(TSxfCursor& F, int32_t ElemType, int32_t Count, bool Is3D, TPolyMetric& Metric) {
  // A 3-D point's height (four bytes, eight with doubles) is passed over.
  const int64_t step = PlaneBytes(ElemType) + (Is3D ? (ElemType == 4 ? 8 : 4) : 0);
  // Checked before the metric is resized, so a false count cannot ask for more points than the
  // data holds. Type 1 with heights takes 4 + 4 = 8 bytes a point: 10 points need 80 bytes left
  // before F.End.
  if (Count < 0 || F.End - F.Pos < step * int64_t(Count)) return false;
  const int32_t first = Metric.CountPoints();
  TPointDouble* out = Metric.ResizeForDirectFill(first + Count);
  if (out == nullptr) return false;
  out += first;
  const uint8_t* p = F.Data + F.Pos;
  for (int32_t i = 0; i < Count; ++i, p += step) {
    switch (ElemType) {
      case 1: out[i] = {double(At<uint16_t>(p, 0)), double(At<uint16_t>(p, 2))}; break;
      case 2: out[i] = {double(At<int32_t>(p, 0)), double(At<int32_t>(p, 4))}; break;
      case 3: out[i] = {double(At<float>(p, 0)), double(At<float>(p, 4))}; break;
      default: out[i] = {At<double>(p, 0), At<double>(p, 8)}; break;
    }
  }
  F.Pos += step * Count;
  const int32_t part = Metric.CountPoly() + 1;
  Metric.SetArrCountVal(part, Count);
  return true;
}

// The text of a numeric characteristic: value times ten to the scale.
std::string ScaledText(double v, int8_t scale) {
  // With scale -2 the value 1234 becomes 12.34; a scale of 0 leaves the number untouched by the
  // multiplication.
  if (scale != 0) v *= std::pow(10.0, double(scale));
  return GeneralFloatText(v);
}

// One import: the mapped file, the state the object loop shares, and the
// failure path that leaves no map behind.
class TSxfImport {
 public:
  TSxfImport(const std::string& FileName, const std::string& NewFileName)
      : fName(FileName), fNewName(ChangeFileExt(NewFileName, ".sf")) {}
  [[nodiscard]] bool Run();
  int32_t Written() const { return fWritten; }

 private:
  // Returns false in every case, so that a caller can show the message and leave in one statement.
  // The name appended is that of the SXF file, also when it is the map that could not be written.
  bool Fail(const std::string& Message, bool WithName = true) {
    ui::MessageBox(WithName ? Message + fName : Message, std::string(), ui::MsgKind::Error);
    return false;
  }
  [[nodiscard]] bool ReadPassport();
  [[nodiscard]] bool ReadObjects();
  // 1 written or skipped, 0 end of the file, -1 a bad record.
  int ReadObject(TSxfCursor& F);

  std::string fName, fNewName;
  sys::File fFile;
  sys::MappedView fView;
  // Points into fView, so it is valid only while the view is mapped.
  const uint8_t* fData = nullptr;
  int64_t fSize = 0;
  int32_t fVersion = 0;     // 2, 3 or 4
  int64_t fObjectsAt = 0;   // the first record
  bool fFit = false;        // objects in device units
  KoefAfType fKoef{};
  std::string fSheet;
  int32_t fScale = 0;
  bool fHeightSet = false, fProjSet = false, fCoordSet = false;
  int32_t fWritten = 0;
  // The characteristics of the object in hand, name and value at the same index; refilled for each
  // record.
  TStringCont fNames, fValues;
};

// Checks come before the reads that rely on them: 8 bytes for the magic and length, then the whole
// passport and descriptor, then the checksum. Only after that are the fields taken over.
bool TSxfImport::ReadPassport() {
  if (fSize < 8 || At<uint32_t>(fData, 0) != kSxfMagic) return Fail("Это не файл SXF", false);
  const int32_t len = At<int32_t>(fData, 4);
  if (len == 400) fVersion = 4;
  else if (len == 236 || len == 256) fVersion = 3;
  else return Fail("Неизвестный номер версии.  Файл ");
  // A version 3 passport is always read as 248 bytes past the head, so its
  // descriptor sits at 256 even when the passport states 236.
  const int32_t descAt = fVersion == 4 ? 400 : 256;
  const int32_t descLen = fVersion == 4 ? 52 : 44;
  if (fSize < int64_t(descAt) + descLen) return Fail("Это не файл SXF", false);
  // Versions 2 and 3 share the passport layout, so only the version word tells them apart; it
  // matters later, when object flags and location codes are decoded.
  if (fVersion == 3 && At<uint16_t>(fData, 8) < 0x0300) fVersion = 2;
  const bool v4 = fVersion == 4;

  const int32_t stored = At<int32_t>(fData, v4 ? 12 : 10);
  if (!CheckSxfChecksum(fData, fSize, stored)) return Fail("Несовпадение контрольной суммы.  Файл ");
  bool bit2Clear = false, needFit = false;
  uint8_t coding = 0;
  DecodeSxfPassportFlags(fData[v4 ? 96 : 78], bit2Clear, needFit, coding);
  if (coding != 0) return Fail("Кодировка семантики не десятичная.  Файл ");

  fSheet = SheetName(fData + (v4 ? 28 : 24), v4 ? kSheetNameV4 : kSheetNameV3);
  fScale = At<int32_t>(fData, v4 ? 60 : 48);
  fHeightSet = fData[v4 ? 233 : 159] == 1;
  fProjSet = fData[v4 ? 234 : 160] == 1;
  fCoordSet = fData[v4 ? 235 : 161] == 1;

  // Four pairs of matching points, in plane and device coordinates, give the coefficients that
  // ReadObject applies to each point when fFit is set.
  if (needFit) {
    TArrPointsXY plane{}, device{};
    plane.Count = device.Count = 4;
    for (int i = 0; i < 4; ++i) {
      if (v4) {
        plane.X[i] = At<double>(fData, 104 + 16 * i);
        plane.Y[i] = At<double>(fData, 112 + 16 * i);
        device.X[i] = At<int32_t>(fData, 316 + 8 * i);
        device.Y[i] = At<int32_t>(fData, 320 + 8 * i);
      } else {
        // These versions store plane coordinates as whole tenths: 12345 stands for 1234.5.
        plane.X[i] = At<int32_t>(fData, 94 + 8 * i) * 0.1;
        plane.Y[i] = At<int32_t>(fData, 98 + 8 * i) * 0.1;
        device.X[i] = At<uint16_t>(fData, 216 + 4 * i);
        device.Y[i] = At<uint16_t>(fData, 218 + 4 * i);
      }
    }
    if (!CalcKoefAf(plane, device, fKoef)) return Fail("Некорректный рассчет афинного преобразования.  Файл ");
  }

  const uint8_t* d = fData + descAt;
  if (At<uint32_t>(d, 0) != kDatMagic) return Fail("Некорректный заголовок данных .  Файл ");
  // The descriptor has a flag byte of the same layout; only its fit bit is used, to tell whether
  // the objects are in device units.
  DecodeSxfPassportFlags(d[v4 ? 44 : 36], bit2Clear, fFit, coding);
  // Records start right after the descriptor: at 400 + 52 = 452 for version 4, at 256 + 44 = 300
  // for the others.
  fObjectsAt = int64_t(descAt) + descLen;
  return true;
}

// Besides the results named at the declaration, -2 means a kind of metric that is not supported,
// already told to the user, and -3 that the map refused the object. F is moved to the next record
// only when 1 is returned.
int TSxfImport::ReadObject(TSxfCursor& F) {
  const int64_t start = F.Pos;
  if (fSize - start < kRecordHead) return -1;
  const uint8_t* h = fData + start;
  if (At<uint32_t>(h, 0) != kRecordMarker) return -1;
  // What the head and metric leave of the record is semantics: a length of 100 with a metric of 60
  // leaves 100 - 32 - 60 = 8 bytes.
  const int32_t recLen = At<int32_t>(h, 4), metLen = At<int32_t>(h, 8);
  // The lengths must describe a record that holds its head and metric and
  // ends inside the file.
  if (recLen < kRecordHead || metLen < 0 || metLen > recLen - kRecordHead || recLen > fSize - start) return -1;

  TSxfObjectFlags fl;
  DecodeSxfObjectFlags(h[21], h[22], fl);
  // Version 2 gives these bits no such meaning here, so they are cleared before the checks below
  // could refuse the file over them.
  if (fVersion == 2) fl.Anchored3D = fl.FloatElements = fl.HasText = fl.WithGraphics = false;
  const int32_t sxfLoc = h[20] & (fVersion == 2 ? 3 : 7);
  const int32_t further = At<uint16_t>(h, 28);
  // Tested ahead of the unsupported formats, so an object of a kind the map does not take is
  // passed over whatever its metric looks like.
  if (SxfLocToLoc(fVersion, sxfLoc, further) == 0) {
    SeekSxfRecord(F, start, recLen);
    return 1;
  }
  if (fl.VectorFormat) return Fail("Метрика в векторном формате", false) ? 1 : -2;
  if (fl.WithGraphics) return Fail("Метрика с графикой", false) ? 1 : -2;
  if (fl.Anchored3D) return Fail("Метрика с привязкой 3D-объекта", false) ? 1 : -2;
  // 1 is uint16, 2 int32, 3 float and 4 double: both flags set give 1 + 1 + 2 = 4.
  const int32_t elemType = 1 + (fl.LongElements ? 1 : 0) + (fl.FloatElements ? 2 : 0);
  int32_t count = At<uint16_t>(h, 30);
  if (count == kLongPointCount) count = At<int32_t>(h, 24);
  if (count <= 0) {  // nothing to draw: passed over
    SeekSxfRecord(F, start, recLen);
    return 1;
  }

  // Ends with the metric, so a wrong point or part count fails instead of reading on into the
  // semantics.
  TSxfCursor M{fData, start + kRecordHead, start + kRecordHead + metLen};
  std::string text;
  if (!ReadSxfMetric(M, elemType, count, further, fl.HasText, fl.ThreeD, fl.UnicodeText, WorkMetric, text)) return -1;
  if (fFit) {
    TPointDouble* p = WorkMetric->GetPointerToPoints();
    for (int32_t i = 0, n = WorkMetric->CountPoints(); i < n; ++i) TransPointAf(fKoef, p[i].X, p[i].Y, p[i].X, p[i].Y);
  }

  fNames.Clear();
  fValues.Clear();
  TSxfCursor S{fData, start + kRecordHead + metLen, start + recLen};
  while (S.Pos < S.End) {
    std::string name, value;
    int32_t size = 0;
    TSxfSemResult r = ReadSxfSemantic(S, name, value, size);
    if (r == TSxfSemResult::Bad) return -1;
    // An unknown type or a text without its closing zero gives no sure place for the next entry,
    // so reading stops there. The object is still written, with the characteristics read so far.
    if (r != TSxfSemResult::Ok) break;
    fNames.AddVal(name);
    fValues.AddVal(value);
  }
  // The metric's own text is kept only when the record gave no characteristic.
  if (fNames.Count() == 0 && !text.empty()) {
    fNames.AddVal("9");
    fValues.AddVal(text);
  }
  // Goes by the parts really read, not by the head's number: further parts of no points add none,
  // so an object may turn out single after all.
  const int32_t loc = SxfLocToLoc(fVersion, sxfLoc, WorkMetric->CountPoly() - 1);
  const std::string code = std::to_string(At<int32_t>(h, 12));
  if (!WorkMap->AddObjToMem(code.c_str(), loc, &fNames, &fValues, WorkMetric, nullptr)) return -3;
  ++fWritten;
  SeekSxfRecord(F, start, recLen);
  return 1;
}

// Ends because an accepted record is at least 32 bytes long, so each pass moves F.Pos forward.
bool TSxfImport::ReadObjects() {
  TSxfCursor F{fData, fObjectsAt, fSize};
  while (F.Pos < fSize) {
    int r = ReadObject(F);
    if (r == -1) return Fail("Неверный заголовок объекта", false);
    if (r == -3) return Fail("Ошибка записи карты.  Файл ");
    // The message for -2 has been shown by ReadObject.
    if (r < 0) return false;
  }
  return true;
}

bool TSxfImport::Run() {
  if (!fFile.Open(fName, sys::File::kRead)) return Fail("Нет доступа (только чтение).  Файл ");
  fSize = fFile.Size();
  if (fSize > 0 && fView.Map(fFile, 0, size_t(fSize), false)) fData = fView.Data();
  // An empty or unmappable file then fails the size test in ReadPassport before any byte is read.
  if (fData == nullptr) fSize = 0;
  // Done before WorkMap is closed, so a file refused for its passport leaves the open map alone.
  if (!ReadPassport()) return false;
  if (WorkMap == nullptr || WorkMetric == nullptr) return false;

  WorkMap->Close();
  // The map is built beside the target and moved over it only when whole:
  // a failed import leaves an earlier map of that name as it was. A map of
  // the name that is open has been named by Start.
  TNewMapBuild build(WorkMap, fNewName);
  if (!build.Start()) return build.NameInUse() ? false : Fail("Ошибка записи карты.  Файл ");
  bool ok = ReadObjects();
  // With no object written the result stays true, but nothing is committed.
  if (ok && fWritten > 0) {
    BaseSFType hdr{};
    ok = WorkMap->FinishWriteFromMemToFile() && RecalcMapFrame(WorkMap) && WorkMap->GetSFHdr(hdr);
    if (ok) {
      std::memset(hdr.Name, 0, sizeof(hdr.Name));
      // A version 4 sheet name may have 32 characters; the map's header takes the first 20.
      std::memcpy(hdr.Name, fSheet.data(), std::min(fSheet.size(), kMapNameLen));
      hdr.Scale = fScale;
      hdr.SistKoord = fCoordSet ? 1 : 0;
      hdr.Projection = fProjSet ? 1 : 0;
      hdr.SistHeight = fHeightSet ? 1 : 0;
      ok = WorkMap->SetSFHdr(hdr) && build.Commit();
    }
    if (!ok) Fail("Ошибка записи карты.  Файл ");
  }
  // A build not placed (a failure, or nothing importable) leaves nothing of
  // itself; a file with nothing importable leaves an earlier map of the
  // name alone.
  build.Drop();
  WorkMap->Close();
  WorkMetric->Clear();
  return ok;
}

}  // namespace

// Takes all n bytes or none: on false neither Out nor Pos has changed. The test subtracts, so a
// huge n cannot overflow Pos.
bool TSxfCursor::Take(void* Out, int64_t n) {
  if (n < 0 || End - Pos < n) return false;
  std::memcpy(Out, Data + Pos, size_t(n));
  Pos += n;
  return true;
}

bool TSxfCursor::Skip(int64_t n) {
  if (n < 0 || End - Pos < n) return false;
  Pos += n;
  return true;
}

bool CheckSxfChecksum(const uint8_t* Data, int64_t Size, int32_t Stored) {
  int64_t sum = 0;
  for (int64_t i = 0; i < Size; ++i) sum += int8_t(Data[i]);
  // The sum ran over the stored checksum's own bytes as well, so they are taken out again. Bytes
  // count as signed: a stored 0x01F0 has 0xF0 = -16 and 0x01 = 1, and removing them adds 15.
  uint8_t b[4];
  std::memcpy(b, &Stored, 4);
  for (uint8_t c : b) sum -= int8_t(c);
  return int32_t(uint32_t(uint64_t(sum))) == Stored;
}

// Fitting is needed only when bits 3 and 4 are both clear. 0x28 gives Bit2Clear true, NeedFit
// false and Coding 1, which ReadPassport refuses.
void DecodeSxfPassportFlags(uint8_t Flags, bool& Bit2Clear, bool& NeedFit, uint8_t& Coding) {
  Bit2Clear = (Flags & 0x04) == 0;
  NeedFit = (Flags & 0x18) == 0;
  Coding = (Flags >> 5) & 3;
}

void DecodeSxfObjectFlags(uint8_t Flags1, uint8_t Flags2, TSxfObjectFlags& Out) {
  Out.Flags1Bit1 = Flags1 & 0x02;
  Out.LongElements = Flags1 & 0x04;
  Out.Anchored3D = Flags1 & 0x08;
  Out.UnicodeText = Flags1 & 0x10;
  Out.VectorFormat = Flags2 & 0x01;
  Out.ThreeD = Flags2 & 0x02;
  Out.FloatElements = Flags2 & 0x04;
  Out.HasText = Flags2 & 0x08;
  Out.WithGraphics = Flags2 & 0x10;
}

// PartCount is the number of parts beyond the first, so 0 means a single part. Codes 6 and 7 have
// no location in the table, and a code outside 0 to 7 gives 0.
int32_t SxfLocToLoc(int32_t /*Version*/, int32_t SxfLoc, int32_t PartCount) {
  static const int32_t kLoc[8] = {2, 3, 1, 4, 1, 4, 0, 0};
  if (SxfLoc < 0 || SxfLoc > 7) return 0;
  int32_t l = kLoc[SxfLoc];
  return PartCount > 0 ? MultiPartLoc(l) : l;
}

bool ReadSxfText(TSxfCursor& F, bool Unicode, std::string& Text) {
  Text.clear();
  uint8_t len = 0;
  if (!F.Take(&len, 1)) return false;
  // L counts bytes in both forms; a UTF-16 text holds L / 2 characters.
  if (F.End - F.Pos < int64_t(len) + 1) return false;
  Text = Unicode ? Utf16Text(F.Data + F.Pos, len / 2) : Text8(F.Data + F.Pos, len);
  // The text is followed by one closing byte in both forms: a length of 10 takes 1 + 10 + 1 = 12
  // bytes in all, and holds 5 characters in UTF-16.
  F.Pos += int64_t(len) + 1;
  return true;
}

// The order is fixed by the record: first part, then the text if there is one, then the further
// parts, each behind a 4-byte head with its point count in the last two bytes. On false, Metric
// may hold the parts read until then.
bool ReadSxfMetric(TSxfCursor& F, int32_t ElemType, int32_t PointCount, int32_t PartCount, bool HasText, bool Is3D,
                   bool Unicode, TPolyMetric* Metric, std::string& Text) {
  Text.clear();
  if (ElemType < 1 || ElemType > 4 || PointCount <= 0 || Metric == nullptr) return false;
  Metric->Clear();
  if (!ReadPoints(F, ElemType, PointCount, Is3D, *Metric)) return false;
  if (HasText && !ReadSxfText(F, Unicode, Text)) return false;
  for (int32_t k = 0; k < PartCount; ++k) {
    uint8_t head[4];
    if (!F.Take(head, 4)) return false;
    const int32_t n = At<uint16_t>(head, 2);
    if (n > 0 && !ReadPoints(F, ElemType, n, Is3D, *Metric)) return false;
  }
  return true;
}

// Reads one characteristic: a 2-byte code, a type, a byte that is a length for texts and a signed
// scale for numbers, then the value. F moves only on Ok.
TSxfSemResult ReadSxfSemantic(TSxfCursor& F, std::string& Name, std::string& Value, int32_t& Size) {
  Name.clear();
  Value.clear();
  Size = 0;
  uint8_t h[4];
  if (F.End - F.Pos < 4) return TSxfSemResult::Bad;
  std::memcpy(h, F.Data + F.Pos, 4);
  const uint8_t type = h[2];
  const uint8_t len = h[3];
  const int8_t scale = int8_t(h[3]);
  int64_t size = 0;
  switch (type) {
    case 0: case 126: size = int64_t(len) + 5; break;
    // Here the length counts characters, not bytes as in ReadSxfText: 10 characters take 4 + 20 +
    // 1 = 25 bytes.
    case 127: size = 2 * int64_t(len) + 5; break;
    case 1: size = 5; break;
    case 2: size = 6; break;
    case 4: size = 8; break;
    case 8: size = 12; break;
    default: return TSxfSemResult::UnknownType;
  }
  if (F.End - F.Pos < size) return TSxfSemResult::Bad;
  const uint8_t* v = F.Data + F.Pos + 4;
  Name = std::to_string(At<uint16_t>(h, 0));
  switch (type) {
    case 0: case 126: case 127:
      // v starts 4 bytes into the entry, so size - 5 is the entry's last byte, the closing zero.
      if (v[size - 5] != 0) {
        Name.clear();
        return TSxfSemResult::NoZero;
      }
      Value = type == 127 ? Utf16Text(v, len) : type == 0 ? sys::Cp866ToCp1251(Text8(v, len)) : Text8(v, len);
      break;
    case 1: Value = ScaledText(int8_t(v[0]), scale); break;
    case 2: Value = ScaledText(At<int16_t>(v, 0), scale); break;
    case 4: Value = ScaledText(At<int32_t>(v, 0), scale); break;
    default: Value = ScaledText(At<double>(v, 0), scale); break;
  }
  F.Pos += size;
  Size = int32_t(size);
  return TSxfSemResult::Ok;
}

// Sets the position from the record's start, so it does not matter how much of the record was
// decoded.
void SeekSxfRecord(TSxfCursor& F, int64_t RecordStart, int64_t Length) { F.Pos = RecordStart + Length; }

// True with *Written at 0 means the file was read but held nothing to import. After a failure
// *Written is 0 too, even if objects had been added by then.
bool ImportSxf(const std::string& FileName, const std::string& NewFileName, int32_t* Written) {
  if (Written != nullptr) *Written = 0;
  if (FileName.empty() || NewFileName.empty()) return false;
  TSxfImport imp(FileName, NewFileName);
  const bool ok = imp.Run();
  if (Written != nullptr && ok) *Written = imp.Written();
  return ok;
}
