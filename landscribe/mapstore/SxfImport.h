// Import of binary SXF exchange files (versions 2 to 4) into a new map file
// set, written through WorkMap. The file is mapped whole; every length,
// count and offset it holds is checked against its record and the file
// before it is used, and a file that fails a check leaves no map behind.
#pragma once
#include <cstdint>
#include <string>

class TPolyMetric;

// A read position inside the mapped file, bounded by End (the end of the
// structure being read, never past the file).
struct TSxfCursor {
  const uint8_t* Data = nullptr;
  int64_t Pos = 0;
  int64_t End = 0;
  [[nodiscard]] bool Take(void* Out, int64_t n);
  [[nodiscard]] bool Skip(int64_t n);
};

// What the two flag bytes of an object head say.
struct TSxfObjectFlags {
  bool Flags1Bit1 = false;     // not used
  bool LongElements = false;   // four-byte integers or doubles
  bool Anchored3D = false;     // metric anchored to a 3-D model
  bool UnicodeText = false;    // caption text in UTF-16
  bool VectorFormat = false;
  bool ThreeD = false;
  bool FloatElements = false;
  bool HasText = false;        // the metric carries a caption text
  bool WithGraphics = false;
};

// Sum of all bytes as signed values, less the four signed bytes of Stored,
// equals Stored (as a wrapping 32-bit sum).
[[nodiscard]] bool CheckSxfChecksum(const uint8_t* Data, int64_t Size, int32_t Stored);
// Bit 2; bits 3 and 4 both clear (device units to fit); (flags shr 5) and 3.
void DecodeSxfPassportFlags(uint8_t Flags, bool& Bit2Clear, bool& NeedFit, uint8_t& Coding);
void DecodeSxfObjectFlags(uint8_t Flags1, uint8_t Flags2, TSxfObjectFlags& Out);
// The map's localisation of an SXF localisation; 0: the object is skipped.
// PartCount is the number of further parts.
int32_t SxfLocToLoc(int32_t Version, int32_t SxfLoc, int32_t PartCount);
// A caption text: length byte, the characters (UTF-16 ones converted to
// Windows-1251), a terminating byte; the text ends at its first zero. False
// when it runs past the cursor's end.
[[nodiscard]] bool ReadSxfText(TSxfCursor& F, bool Unicode, std::string& Text);
// The points of every part and the caption text. False without reading for
// an element type outside 1..4, PointCount <= 0 or no Metric; false too when
// the points or a part head run past the cursor's end (the metric's length).
[[nodiscard]] bool ReadSxfMetric(TSxfCursor& F, int32_t ElemType, int32_t PointCount, int32_t PartCount, bool HasText,
                                 bool Is3D, bool Unicode, TPolyMetric* Metric, std::string& Text);

enum class TSxfSemResult {
  Ok,           // Name, Value and Size set
  NoZero,       // a text not followed by its zero byte
  UnknownType,  // a type without a known size
  Bad,          // the entry runs past the cursor's end (the record)
};
TSxfSemResult ReadSxfSemantic(TSxfCursor& F, std::string& Name, std::string& Value, int32_t& Size);
void SeekSxfRecord(TSxfCursor& F, int64_t RecordStart, int64_t Length);

// Reads FileName into the map NewFileName (extension ".sf"). Every failure
// shows its message and returns false with no map files left; a file
// without any importable object also leaves none (an earlier map of the
// name stays as it was) and returns true: Written (when given) receives the
// number of objects written, so that a caller can tell that no map was made.
[[nodiscard]] bool ImportSxf(const std::string& FileName, const std::string& NewFileName,
                             int32_t* Written = nullptr);
