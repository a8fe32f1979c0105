// ISFFile: one open vector map over its three files. Every part of the
// program reaches a map through this object; TSFFile (SfFile.h) is its only
// implementation and CreateSFFile its only factory.
//
// Texts passed in are Windows-1251 NUL-terminated strings (null is taken as
// empty); "buffer" arguments are caller-owned memory that receives bytes
// without a terminator, sized by the matching size query.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/MyTypes.h"
#include "landscribe/mapstore/SF_Types.h"

// Named below only through pointers, so these declarations are enough; a unit that creates or
// fills one of them needs its full definition.
class T3DoubleCont;
class TStringCont;
class TPolyMetric;
class TPolyMetric3D;

// Room of the attribute-name lists handed out by GetListHar and
// GetListCharHar; longer lines are listed up to this many names.
constexpr int32_t kMaxListHar = 100;
using TListHar = int32_t[kMaxListHar];
using TListCharHar = const char* [kMaxListHar];

// Works as a cursor over the records: Reset or ResetEndObject places it, GetNextObject moves it to
// a record, and getters such as GetLoc, GetCode and GetNumbZap then answer for that record. The
// cursor belongs to the object, so a walk such as TRankOut::Rank leaves it elsewhere for everyone
// else holding the same map.
class ISFFile {
 public:
  // Both attributes are there because GCC lets a cast to void silence nodiscard but not
  // warn_unused_result, so there a failure cannot be dropped with a cast.
  [[nodiscard, gnu::warn_unused_result]] virtual bool Open(const char* FileName, bool FileBuf, int32_t& CodeErr) = 0;  // 0
  [[nodiscard, gnu::warn_unused_result]] virtual bool Reset() = 0;
  // Deleted records are passed over. Rank takes false as the end of the walk.
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetNextObject() = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetNumbObject(int32_t NumbZap) = 0;
  virtual int32_t GetSizeAttribLine() = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetAttribLine(char* AttribLine) = 0;  // 5
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetCountListHar(int32_t& Count) = 0;
  // The list is a reference to an array of exactly kMaxListHar elements; an array of another size
  // does not compile, so no room is passed.
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetListHar(TListHar& ListHar, int32_t& Count) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetListCharHar(TListCharHar& ListHar, int32_t& Count) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetHaracter(char* StrOut, int32_t NumbHar, int32_t& Count) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetHaracterByName(char* StrOut, const char* NameHar, int32_t& Count) = 0;  // 10
  virtual void GetSizeMetric(int32_t& SizeInByte, int32_t& CountPoints) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetSizePoly(int32_t& SizeInByte, int32_t& CountPoly) = 0;
  // New-generation records store 2 for plane points and 3 for points with heights, and a stored
  // value below 2 is read as 2.
  virtual int32_t GetMetricDimension() = 0;
  // The call is not told the room of either array, so both are sized beforehand with GetSizeMetric
  // and GetSizePoly, without moving the cursor in between.
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetMetric(pPointsDouble Metric, pArrCount ArrCount, int32_t& CountPoly) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetMetric3D(pXYZPoints Metric, pArrCount ArrCount, int32_t& CountPoly) = 0;  // 15
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetMetricCenter(double& Xcent, double& Ycent) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetSFHdr(BaseSFType& BaseSFUser) = 0;
  virtual int32_t GetNumbObj() = 0;
  // Gives -1 for a code that is not a number. TRankOut::ListOf then gets 0 from both its
  // divisions, so an area with such a code lands in list 5.
  virtual int32_t GetCode() = 0;
  virtual const char* GetCharCode() = 0;  // 20
  // ListOf reads 3 and 9 as areas, 2 and 8 as lines, 1 as a point, 4 and 7 as captions; a record
  // with another value is not drawn.
  virtual int32_t GetLoc() = 0;
  virtual void GetGabarit(TRectDouble& Gabarit) = 0;
  // Ends the use of the map, not of the object: ResetProjectSlots closes the maps and keeps the
  // objects, which FreeSFFile frees later.
  virtual void Close() = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool DelNumbObject(int32_t NumbZap) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool DelCurrObject() = 0;  // 25
  [[nodiscard, gnu::warn_unused_result]] virtual bool SaveToFile(const char* FileName) = 0;
  // No total of points is passed; only ArrCount over CountPoly parts tells it, so the counts must
  // not add up to more than NewMetric holds.
  [[nodiscard, gnu::warn_unused_result]] virtual bool SetMetric(const TPointDouble* NewMetric, const int32_t* ArrCount, int32_t CountPoly) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool SetMetric3D(const TXYZ* NewMetric, const int32_t* ArrCount, int32_t CountPoly) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool DelAllHaracter() = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool DelHaracter(int32_t NumbHar) = 0;  // 30
  [[nodiscard, gnu::warn_unused_result]] virtual bool DelAttrByName(const char* AttrName) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool SetHaracter(const char* StrHar, int32_t NumbHar) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool SetHaracterByName(const char* StrHar, const char* NameHar) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool SetAttribLine(const char* AttribLine) = 0;
  virtual std::string GetNameMap() = 0;  // 35
  virtual std::string GetNameSity() = 0;
  // Takes a whole header, so start from the one GetSFHdr gives and change single fields; otherwise
  // the reserved bytes are lost.
  [[nodiscard, gnu::warn_unused_result]] virtual bool SetSFHdr(const BaseSFType& BaseSFUser) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool SetNumbObj(int32_t Numb) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool SetCode(int32_t Code) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool SetCharCode(const char* CharCode) = 0;  // 40
  [[nodiscard, gnu::warn_unused_result]] virtual bool SetLoc(int32_t Loc) = 0;
  // The drawing lists do not follow by themselves: Rank with FromBegin false adds the last record
  // only, so it has to run after each append.
  [[nodiscard, gnu::warn_unused_result]] virtual bool AddNewObject(int32_t Numb) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool NewMap(const char* FileName) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetChanged() = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetChangedGab() = 0;  // 45
  virtual void ResetChangedGab() = 0;
  // The next GetNextObject then reads the last record, or returns false if that one is deleted.
  [[nodiscard, gnu::warn_unused_result]] virtual bool ResetEndObject() = 0;
  virtual int32_t GetNumbZap() = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetNewFormat() = 0;
  // A new-generation record keeps its number from before deletion in NoRestore; the old 32-byte
  // record has no such field.
  [[nodiscard, gnu::warn_unused_result]] virtual bool RestoreNumbObject(int32_t NumbZap) = 0;  // 50
  // If one call appends several records, Rank needs a Clear and a full pass, since its short form
  // sees only the last.
  [[nodiscard, gnu::warn_unused_result]] virtual bool AddNewHeightPointObjects(const char* CharCode, T3DoubleCont* XYZCont) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool AddObjToMem(const char* CharCode, int32_t Loc, TStringCont* AttrName, TStringCont* AttrVal,
                           TPolyMetric* Metric, TPolyMetric3D* Metric3D) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool FinishWriteFromMemToFile() = 0;  // 53

  // Map objects are freed through FreeSFFile only.
  virtual ~ISFFile() = default;
};
