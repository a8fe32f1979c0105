// A small writer of binary SXF files for the import tests: passports of
// versions 3 and 4, the data descriptor, object records with every element
// type, further parts, caption texts and characteristics, and the checksum
// that makes the file valid.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "landscribe/kernel/MyTypes.h"

namespace sxftest {

using Bytes = std::vector<uint8_t>;

template <class T>
void Put(Bytes& b, T v) {
  const size_t at = b.size();
  b.resize(at + sizeof(T));
  std::memcpy(b.data() + at, &v, sizeof(T));
}
template <class T>
void PutAt(Bytes& b, size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof(T));
}

// Characteristics: 8-bit texts (type 0 in code page 866, 126 in
// Windows-1251), UTF-16 texts, numbers with their scale.
inline Bytes SemText(uint16_t code, uint8_t type, const std::string& text, bool zero = true) {
  Bytes b;
  Put(b, code);
  Put(b, type);
  Put(b, uint8_t(text.size()));
  // Resized and copied: g++ 12 at -O3 warns falsely on inserting the range.
  const size_t at = b.size();
  b.resize(at + text.size());
  if (!text.empty()) std::memcpy(b.data() + at, text.data(), text.size());
  Put(b, uint8_t(zero ? 0 : 'x'));
  return b;
}
inline Bytes SemUtf16(uint16_t code, const std::u16string& text) {
  Bytes b;
  Put(b, code);
  Put(b, uint8_t(127));
  Put(b, uint8_t(text.size()));
  for (char16_t c : text) Put(b, uint16_t(c));
  Put(b, uint8_t(0));
  return b;
}
template <class T>
Bytes SemNum(uint16_t code, uint8_t type, int8_t scale, T value) {
  Bytes b;
  Put(b, code);
  Put(b, type);
  Put(b, scale);
  Put(b, value);
  return b;
}

struct Obj {
  int32_t Code = 0;
  uint8_t Loc = 0;       // SXF localisation
  int ElemType = 4;      // 1 uint16, 2 int32, 3 float, 4 double
  bool ThreeD = false;
  std::vector<std::vector<TPointDouble>> Parts;
  bool HasText = false;
  bool Unicode = false;
  std::string Text8;
  std::u16string Text16;
  std::vector<Bytes> Sems;
  bool LongCount = false;  // 0xFFFF in the short count, the count at 24
  uint8_t ExtraFlags2 = 0;
  uint8_t ExtraFlags1 = 0;
};

inline Obj MakeSxfObj(int32_t code, uint8_t loc, std::vector<std::vector<TPointDouble>> parts, int type = 4) {
  Obj o;
  o.Code = code;
  o.Loc = loc;
  o.Parts = std::move(parts);
  o.ElemType = type;
  return o;
}

inline void PutPoint(Bytes& b, int type, bool threeD, const TPointDouble& p) {
  switch (type) {
    case 1: Put(b, uint16_t(p.X)); Put(b, uint16_t(p.Y)); if (threeD) Put(b, float(7)); break;
    case 2: Put(b, int32_t(p.X)); Put(b, int32_t(p.Y)); if (threeD) Put(b, float(7)); break;
    case 3: Put(b, float(p.X)); Put(b, float(p.Y)); if (threeD) Put(b, float(7)); break;
    default: Put(b, p.X); Put(b, p.Y); if (threeD) Put(b, 7.0); break;
  }
}

inline Bytes Record(const Obj& o) {
  Bytes met;
  for (const TPointDouble& p : o.Parts[0]) PutPoint(met, o.ElemType, o.ThreeD, p);
  if (o.HasText) {
    if (o.Unicode) {
      Put(met, uint8_t(2 * o.Text16.size()));  // L is in bytes
      for (char16_t c : o.Text16) Put(met, uint16_t(c));
    } else {
      Put(met, uint8_t(o.Text8.size()));
      met.insert(met.end(), o.Text8.begin(), o.Text8.end());
    }
    Put(met, uint8_t(0));
  }
  for (size_t k = 1; k < o.Parts.size(); ++k) {
    Put(met, uint16_t(0));
    Put(met, uint16_t(o.Parts[k].size()));
    for (const TPointDouble& p : o.Parts[k]) PutPoint(met, o.ElemType, o.ThreeD, p);
  }
  Bytes sem;
  for (const Bytes& s : o.Sems) sem.insert(sem.end(), s.begin(), s.end());
  Bytes r;
  Put(r, uint32_t(0x7FFF7FFF));
  Put(r, int32_t(32 + met.size() + sem.size()));
  Put(r, int32_t(met.size()));
  Put(r, o.Code);
  Put(r, int32_t(0));
  Put(r, o.Loc);
  uint8_t f1 = o.ExtraFlags1, f2 = o.ExtraFlags2;
  if (o.ElemType == 2 || o.ElemType == 4) f1 |= 0x04;
  if (o.Unicode) f1 |= 0x10;
  if (o.ThreeD) f2 |= 0x02;
  if (o.ElemType >= 3) f2 |= 0x04;
  if (o.HasText) f2 |= 0x08;
  Put(r, f1);
  Put(r, f2);
  Put(r, uint8_t(0));
  Put(r, int32_t(o.Parts[0].size()));
  Put(r, uint16_t(o.Parts.size() - 1));
  Put(r, uint16_t(o.LongCount ? 0xFFFF : o.Parts[0].size()));
  r.insert(r.end(), met.begin(), met.end());
  r.insert(r.end(), sem.begin(), sem.end());
  return r;
}

struct File {
  int Version = 4;          // 3 or 4
  int32_t PassportLen = 0;  // stated length; 0: 400 for version 4, 256 for version 3
  uint16_t VersionWord = 0x0300;
  std::string Sheet = "N-37-001";
  int32_t Scale = 25000;
  bool DeviceUnits = false;  // flags bits 3, 4 clear
  // The frame in plane metres and in device units, corners 1..4.
  TPointDouble Plane[4] = {{6000000, 7400000}, {6001000, 7400000}, {6001000, 7401000}, {6000000, 7401000}};
  TPointDouble Device[4] = {{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}};
  uint8_t HeightSet = 1, ProjSet = 0, CoordSet = 1;
  std::vector<Obj> Objs;
};

// Sets the stored checksum so that the file passes.
inline void SealChecksum(Bytes& b, size_t at) {
  PutAt(b, at, int32_t(0));
  int64_t sum = 0;
  for (uint8_t c : b) sum += int8_t(c);
  PutAt(b, at, int32_t(uint32_t(uint64_t(sum))));
}

inline Bytes Build(const File& f, size_t* checksumAt = nullptr) {
  const bool v4 = f.Version == 4;
  const int32_t len = f.PassportLen ? f.PassportLen : (v4 ? 400 : 256);
  // A version 3 passport takes 256 bytes whatever length it states.
  Bytes b(v4 ? 400 : 256, 0);
  std::memcpy(b.data(), "SXF", 4);
  PutAt(b, 4, len);
  const uint8_t flags = f.DeviceUnits ? 0 : 0x08;
  if (v4) {
    PutAt(b, 8, uint32_t(0x00040000));
    std::memcpy(b.data() + 28, f.Sheet.data(), std::min<size_t>(f.Sheet.size(), 32));
    PutAt(b, 60, f.Scale);
    b[96] = flags;
    for (int i = 0; i < 4; ++i) {
      PutAt(b, 104 + 16 * i, f.Plane[i].X);
      PutAt(b, 112 + 16 * i, f.Plane[i].Y);
      PutAt(b, 316 + 8 * i, int32_t(f.Device[i].X));
      PutAt(b, 320 + 8 * i, int32_t(f.Device[i].Y));
    }
    b[233] = f.HeightSet;
    b[234] = f.ProjSet;
    b[235] = f.CoordSet;
  } else {
    PutAt(b, 8, f.VersionWord);
    std::memcpy(b.data() + 24, f.Sheet.data(), std::min<size_t>(f.Sheet.size(), 24));
    PutAt(b, 48, f.Scale);
    b[78] = flags;
    for (int i = 0; i < 4; ++i) {
      PutAt(b, 94 + 8 * i, int32_t(f.Plane[i].X * 10));
      PutAt(b, 98 + 8 * i, int32_t(f.Plane[i].Y * 10));
      PutAt(b, 216 + 4 * i, uint16_t(f.Device[i].X));
      PutAt(b, 218 + 4 * i, uint16_t(f.Device[i].Y));
    }
    b[159] = f.HeightSet;
    b[160] = f.ProjSet;
    b[161] = f.CoordSet;
  }
  Bytes d(v4 ? 52 : 44, 0);
  std::memcpy(d.data(), "DAT", 4);
  PutAt(d, v4 ? 40 : 32, int32_t(f.Objs.size()));
  d[v4 ? 44 : 36] = flags;
  b.insert(b.end(), d.begin(), d.end());
  for (const Obj& o : f.Objs) {
    Bytes r = Record(o);
    b.insert(b.end(), r.begin(), r.end());
  }
  const size_t at = v4 ? 12 : 10;
  if (checksumAt) *checksumAt = at;
  SealChecksum(b, at);
  return b;
}

}  // namespace sxftest
