/*
 * Holds the byte-level rules of the map files as plain functions that open no file and share no
 * state. IsNewFormatHeader tells the generation, and DeriveOldHeaderFields gives an old header the
 * Double fields of the new one. For an append, AppendRecordPos places the object record, while
 * AttrPosForAppend and MetricSegOfsForAppend split a byte position into the segment and offset
 * that record stores.
 */
#include "landscribe/mapstore/SF_Types.h"

#include <cstring>

bool IsNewFormatHeader(const BaseSFType& Hdr) {
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; };
  return up(Hdr.HdrFormat[0]) == 'N' && up(Hdr.HdrFormat[1]) == 'E' && up(Hdr.HdrFormat[2]) == 'W';
}

void DeriveOldHeaderFields(BaseSFType& Hdr) {
  const AngleLocType& a = Hdr.AngleLoc;
  Hdr.AngleLocD = TFrameDouble{double(a.X1), double(a.Y1), double(a.X2), double(a.Y2),
                               double(a.X3), double(a.Y3), double(a.X4), double(a.Y4)};
  const RectangleType& r = Hdr.RectGauss;
  Hdr.RectGaussD = TFrameDouble{double(r.X1), double(r.Y1), double(r.X2), double(r.Y2),
                                double(r.X3), double(r.Y3), double(r.X4), double(r.Y4)};
  // The old header has only a maximum, so the extent starts at 0, 0.
  Hdr.GabaritList = TGabarit{0, 0, double(Hdr.Xmax), double(Hdr.Ymax)};
}

void InitNewHeader(BaseSFType& Hdr) {
  std::memset(&Hdr, 0, sizeof(Hdr));
  std::memcpy(Hdr.HdrFormat, "NEW", 3);
  // Minimum above maximum marks the extent as empty: the first point merged by min and max
  // replaces all four values.
  Hdr.GabaritList = TGabarit{1e20, 1e20, -1e20, -1e20};
}

std::string ChangeFileExt(const std::string& FileName, const char* Ext) {
  size_t comp = FileName.find_last_of("/\\:");
  size_t dot = FileName.rfind('.');
  // A dot before the last separator belongs to a folder: "a.b/map" becomes "a.b/map.sf".
  if (dot != std::string::npos && (comp == std::string::npos || dot > comp))
    return FileName.substr(0, dot) + Ext;
  return FileName + Ext;
}

TMapFileNames MapFileNames(const std::string& FileName) {
  return {ChangeFileExt(FileName, ".sf"), ChangeFileExt(FileName, ".mf"), ChangeFileExt(FileName, ".hf")};
}

TMapFileNames WorkCopyNames(const std::string& FileName) {
  std::string base = ChangeFileExt(FileName, "");
  return {base + "$$$.sf", base + "$$$.mf", base + "$$$.hf"};
}

int64_t AppendRecordPos(int64_t SizeSF, bool NewFormat) {
  if (!NewFormat || SizeSF <= kSizeHeadSF) return SizeSF < kSizeHeadSF ? kSizeHeadSF : SizeSF;
  // The +1 counts a last record short of one byte as whole: 4218 bytes give 4219, while 4106 give
  // 4096.
  return kSizeHeadSF + (SizeSF - kSizeHeadSF + 1) / kSizeRecNew * kSizeRecNew;
}

void AttrPosForAppend(int64_t S, bool NewFormat, uint16_t& SegH, uint16_t& OfsH) {
  int64_t b = NewFormat ? kSizeBlockAttrBig : kSizeBlockAttrOld;
  // Segments count from 1 because 0 in a record means no attribute line: S = 5000 in 4096-byte
  // segments gives segment 2, offset 904.
  SegH = uint16_t(S / b + 1);
  OfsH = uint16_t(S % b);
}

void MetricSegOfsForAppend(int64_t S, uint16_t& SegM, uint16_t& OfsM) {
  SegM = uint16_t(S / kSizeBlockMetr + 1);
  OfsM = uint16_t(S % kSizeBlockMetr);
}

static void RightAlign(CodeType& Ko, char Fill, const std::string& Text) {
  std::memset(Ko, Fill, sizeof(CodeType));
  size_t n = Text.size() < sizeof(CodeType) ? Text.size() : sizeof(CodeType);
  std::memcpy(Ko + sizeof(CodeType) - n, Text.data(), n);
}

void CodeFromText(CodeType& Ko, const std::string& Text) { RightAlign(Ko, ' ', Text); }

void CodeFromNumber(CodeType& Ko, int32_t Code) { RightAlign(Ko, '0', std::to_string(Code)); }

std::string CodeToText(const CodeType& Ko) {
  std::string s;
  // Inner blanks go too, so "12 4" reads "124" here but -1 in CodeToNumber.
  for (char c : Ko)
    if (c != ' ') s += c;
  return s;
}

int32_t CodeToNumber(const CodeType& Ko) {
  size_t i = 0, n = sizeof(CodeType);
  while (i < n && Ko[i] == ' ') ++i;
  bool neg = false;
  if (i < n && (Ko[i] == '-' || Ko[i] == '+')) neg = Ko[i++] == '-';
  if (i == n) return -1;
  int64_t v = 0;
  for (; i < n; ++i) {
    if (Ko[i] < '0' || Ko[i] > '9') return -1;
    // At most 8 digits are read, so the result fits int32_t.
    v = v * 10 + (Ko[i] - '0');
  }
  return int32_t(neg ? -v : v);
}
