// The bytes of a map file set: the object file ".sf" (a 4096-byte header,
// then fixed-size object records), the metric file ".mf" and the attribute
// file ".hf". Two generations live side by side: the old one (32-byte
// records, Word coordinates) and the new one (123-byte records, Double
// coordinates, header tag "NEW"). All layouts are packed little-endian and
// are the file layouts byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "landscribe/kernel/MyTypes.h"

#pragma pack(push, 1)

// Frame corners in the old generation's own coordinates, as Words.
struct AngleLocType {
  uint16_t X1, Y1, X2, Y2, X3, Y3, X4, Y4;
};

// Frame corners in plane coordinates (old generation), as Integers.
struct RectangleType {
  int32_t X1, Y1, X2, Y2, X3, Y3, X4, Y4;
};

// Classification code: 8 characters, right-aligned.
using CodeType = char[8];

// The header of the ".sf" file. Fields without a meaning in this system are
// kept byte for byte.
struct BaseSFType {
  char HdrFormat[6];  // "NEW" in bytes 0-2 (any letter case): new generation
  uint16_t DiscrUnit;
  uint16_t Discr;
  int32_t Scale;
  AngleLocType AngleLoc;
  char NameClass[8];
  float K_Scr_File;
  uint8_t Reserv2[5];
  uint8_t GaussUnit;  // 1 metres, 2 decimetres, 3 centimetres
  int32_t NumbMax;
  int32_t Count;
  uint16_t Xmax;
  uint16_t Ymax;
  char Name[20];
  RectangleType RectGauss;
  RectangleType RectGeodez;
  uint8_t SizeTeor[24];
  uint16_t Reserv3;
  uint16_t Razgrafka;
  uint16_t Projection;
  uint16_t SistKoord;
  uint16_t Ellipsoid;
  uint16_t SistHeight;
  uint8_t StepHoriz[10];
  uint8_t SKOHoriz[10];
  uint8_t SKOContur[10];
  char NameSity[32];
  uint16_t DateBuild;
  uint16_t Meridians;
  uint16_t Magnetics;
  uint16_t Security;
  uint8_t PRT;
  uint8_t Svodka[4];
  uint8_t Date[4];
  double DATCoef;
  TFrameDouble AngleLocD;
  TFrameDouble RectGaussD;
  TFrameDouble RectGeodezD;
  TGabarit GabaritList;
  uint8_t Reserv4[533];
  uint8_t Reserv5[2837];
  uint8_t FlagSelect;
  uint8_t Reserv6[196];
  uint8_t FlagsPlane[30];
  uint8_t Reserv7[8];
};

// Old-generation object record.
struct BlockSFType {
  int32_t No;  // 0: deleted
  CodeType Ko;
  char Loc;
  uint8_t Vid;
  uint16_t Xmin;
  uint16_t Ymin;
  uint16_t Xmax;
  uint16_t Ymax;
  uint16_t SegM;  // 0: no metric record
  uint16_t OfsM;
  uint16_t SegH;  // 0: no attribute line
  uint16_t OfsH;
  uint8_t Res1;
  uint8_t Res2;
};

// New-generation object record.
struct BlockSFNewType {
  int32_t No;  // 0: deleted
  CodeType Ko;
  char Loc;
  int32_t Vid;
  double Xmin;
  double Ymin;
  double Xmax;
  double Ymax;
  uint16_t SegM;
  uint16_t OfsM;
  uint16_t SegH;
  uint16_t OfsH;
  uint8_t Res1;
  uint8_t Res2;
  uint16_t Dimension;  // 2 plane, 3 with heights; below 2 read as 2
  uint16_t BigFileM;   // 1234: the metric position is OffsetM
  uint16_t BigFileH;   // 1234: attribute segments of 32768 bytes
  uint32_t OffsetM;
  int32_t NoRestore;  // the number before deletion
  uint8_t Reserv1[50];
};

// Head of an attribute record (both generations) and of an old metric record.
struct RecHead {
  uint16_t DVD;  // 0xC018
  uint16_t CB;   // head plus data, in bytes
  int32_t No;
};

// Head of a new-generation metric record.
struct RecHeadNew {
  uint16_t DVD;  // 0xC018
  int32_t CB;    // head plus points, in bytes
  int32_t No;
};

#pragma pack(pop)

static_assert(sizeof(AngleLocType) == 16);
static_assert(sizeof(RectangleType) == 32);
static_assert(sizeof(CodeType) == 8);
static_assert(sizeof(BaseSFType) == 4096);
static_assert(sizeof(BlockSFType) == 32);
static_assert(sizeof(BlockSFNewType) == 123);
static_assert(sizeof(RecHead) == 8);
static_assert(sizeof(RecHeadNew) == 10);

static_assert(offsetof(BaseSFType, DiscrUnit) == 6);
static_assert(offsetof(BaseSFType, Discr) == 8);
static_assert(offsetof(BaseSFType, Scale) == 10);
static_assert(offsetof(BaseSFType, AngleLoc) == 14);
static_assert(offsetof(BaseSFType, NameClass) == 30);
static_assert(offsetof(BaseSFType, K_Scr_File) == 38);
static_assert(offsetof(BaseSFType, Reserv2) == 42);
static_assert(offsetof(BaseSFType, GaussUnit) == 47);
static_assert(offsetof(BaseSFType, NumbMax) == 48);
static_assert(offsetof(BaseSFType, Count) == 52);
static_assert(offsetof(BaseSFType, Xmax) == 56);
static_assert(offsetof(BaseSFType, Ymax) == 58);
static_assert(offsetof(BaseSFType, Name) == 60);
static_assert(offsetof(BaseSFType, RectGauss) == 80);
static_assert(offsetof(BaseSFType, RectGeodez) == 112);
static_assert(offsetof(BaseSFType, SizeTeor) == 144);
static_assert(offsetof(BaseSFType, Reserv3) == 168);
static_assert(offsetof(BaseSFType, Razgrafka) == 170);
static_assert(offsetof(BaseSFType, Projection) == 172);
static_assert(offsetof(BaseSFType, SistKoord) == 174);
static_assert(offsetof(BaseSFType, Ellipsoid) == 176);
static_assert(offsetof(BaseSFType, SistHeight) == 178);
static_assert(offsetof(BaseSFType, StepHoriz) == 180);
static_assert(offsetof(BaseSFType, SKOHoriz) == 190);
static_assert(offsetof(BaseSFType, SKOContur) == 200);
static_assert(offsetof(BaseSFType, NameSity) == 210);
static_assert(offsetof(BaseSFType, DateBuild) == 242);
static_assert(offsetof(BaseSFType, Meridians) == 244);
static_assert(offsetof(BaseSFType, Magnetics) == 246);
static_assert(offsetof(BaseSFType, Security) == 248);
static_assert(offsetof(BaseSFType, PRT) == 250);
static_assert(offsetof(BaseSFType, Svodka) == 251);
static_assert(offsetof(BaseSFType, Date) == 255);
static_assert(offsetof(BaseSFType, DATCoef) == 259);
static_assert(offsetof(BaseSFType, AngleLocD) == 267);
static_assert(offsetof(BaseSFType, RectGaussD) == 331);
static_assert(offsetof(BaseSFType, RectGeodezD) == 395);
static_assert(offsetof(BaseSFType, GabaritList) == 459);
static_assert(offsetof(BaseSFType, Reserv4) == 491);
static_assert(offsetof(BaseSFType, Reserv5) == 1024);
static_assert(offsetof(BaseSFType, FlagSelect) == 3861);
static_assert(offsetof(BaseSFType, Reserv6) == 3862);
static_assert(offsetof(BaseSFType, FlagsPlane) == 4058);
static_assert(offsetof(BaseSFType, Reserv7) == 4088);

static_assert(offsetof(BlockSFType, Ko) == 4);
static_assert(offsetof(BlockSFType, Loc) == 12);
static_assert(offsetof(BlockSFType, Vid) == 13);
static_assert(offsetof(BlockSFType, Xmin) == 14);
static_assert(offsetof(BlockSFType, Ymax) == 20);
static_assert(offsetof(BlockSFType, SegM) == 22);
static_assert(offsetof(BlockSFType, OfsM) == 24);
static_assert(offsetof(BlockSFType, SegH) == 26);
static_assert(offsetof(BlockSFType, OfsH) == 28);
static_assert(offsetof(BlockSFType, Res1) == 30);
static_assert(offsetof(BlockSFType, Res2) == 31);

static_assert(offsetof(BlockSFNewType, Ko) == 4);
static_assert(offsetof(BlockSFNewType, Loc) == 12);
static_assert(offsetof(BlockSFNewType, Vid) == 13);
static_assert(offsetof(BlockSFNewType, Xmin) == 17);
static_assert(offsetof(BlockSFNewType, Ymin) == 25);
static_assert(offsetof(BlockSFNewType, Xmax) == 33);
static_assert(offsetof(BlockSFNewType, Ymax) == 41);
static_assert(offsetof(BlockSFNewType, SegM) == 49);
static_assert(offsetof(BlockSFNewType, OfsM) == 51);
static_assert(offsetof(BlockSFNewType, SegH) == 53);
static_assert(offsetof(BlockSFNewType, OfsH) == 55);
static_assert(offsetof(BlockSFNewType, Res1) == 57);
static_assert(offsetof(BlockSFNewType, Res2) == 58);
static_assert(offsetof(BlockSFNewType, Dimension) == 59);
static_assert(offsetof(BlockSFNewType, BigFileM) == 61);
static_assert(offsetof(BlockSFNewType, BigFileH) == 63);
static_assert(offsetof(BlockSFNewType, OffsetM) == 65);
static_assert(offsetof(BlockSFNewType, NoRestore) == 69);
static_assert(offsetof(BlockSFNewType, Reserv1) == 73);

static_assert(offsetof(RecHeadNew, CB) == 2);
static_assert(offsetof(RecHeadNew, No) == 6);

// Constants of the format.
constexpr int32_t kSizeHeadSF = 4096;          // header; old metric and attribute segment
constexpr int32_t kSizeBlockMetr = 4096;       // metric segment
constexpr int32_t kSizeBlockAttrOld = 4096;    // attribute segment
constexpr int32_t kSizeBlockAttrBig = 32768;   // attribute segment when BigFileH = 1234
constexpr int32_t kSizeRecOld = 32;
constexpr int32_t kSizeRecNew = 123;
constexpr uint16_t kDVDConst = 0xC018;
constexpr uint16_t kFlBigFile = 1234;

// Tells the generation by the header tag: "NEW" in bytes 0-2, any case.
[[nodiscard]] bool IsNewFormatHeader(const BaseSFType& Hdr);

// Fills the Double fields of an old-generation header from its Word and
// Integer fields, so that the rest of the program sees one layout.
void DeriveOldHeaderFields(BaseSFType& Hdr);

// A header of an empty new-generation map: all zero but the tag and the
// empty extent (1e20, 1e20, -1e20, -1e20).
void InitNewHeader(BaseSFType& Hdr);

// The name with the extension of its last component (if any) replaced by
// Ext (which begins with '.').
std::string ChangeFileExt(const std::string& FileName, const char* Ext);

// The three file names of a map, and those of its "$$$" work copies.
struct TMapFileNames {
  std::string SF, MF, HF;
};
TMapFileNames MapFileNames(const std::string& FileName);
TMapFileNames WorkCopyNames(const std::string& FileName);

// Where a new record is appended to an ".sf" of SizeSF bytes: old generation
// at the end; new generation at the first record boundary at or after the
// last whole record (a trailing fragment is overwritten).
int64_t AppendRecordPos(int64_t SizeSF, bool NewFormat);

// Segment and offset of an attribute record appended at S bytes.
void AttrPosForAppend(int64_t S, bool NewFormat, uint16_t& SegH, uint16_t& OfsH);
// Segment and offset of an old-generation metric record appended at S bytes.
void MetricSegOfsForAppend(int64_t S, uint16_t& SegM, uint16_t& OfsM);

// The 8 code characters: from text right-aligned over blanks (first 8
// characters of a longer text), from a number right-aligned over zeros.
void CodeFromText(CodeType& Ko, const std::string& Text);
void CodeFromNumber(CodeType& Ko, int32_t Code);
// The 8 characters without blanks; as a number (leading blanks allowed), -1
// when they do not parse.
std::string CodeToText(const CodeType& Ko);
int32_t CodeToNumber(const CodeType& Ko);
