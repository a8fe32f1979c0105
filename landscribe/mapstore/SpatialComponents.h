// The components through which windows read and write Spatial data sets:
// each wraps one handle of geokern's spatial or attribute reader or writer
// and the name of the file it stands on. The main window carries one of
// each for the data set import and export; the Bezier window a second
// spatial writer for smoothed lines with heights.
#pragma once
#include <cstdint>
#include <string>

#include "geokern/vector/records.h"

// Reads attribute records: id, class code, (attribute id, value) pairs.
class TAttributeReader {
 public:
  explicit TAttributeReader(void* AOwner = nullptr);
  ~TAttributeReader();
  TAttributeReader(const TAttributeReader&) = delete;
  TAttributeReader& operator=(const TAttributeReader&) = delete;

  // While the owning window is being read, names are only stored; Loaded
  // (after the window is read) opens the stored one.
  bool Reading = false;
  void Loaded();

  const std::string& FileName() const { return FFileName; }
  // Frees the current reader, then opens Name: raises sys::EStreamError
  // "Can't open file" (the old name kept) when the library cannot open it;
  // a blank name leaves the reader closed and the old name kept.
  void SetFileName(const std::string& Name);
  void* Api() const { return FApi; }

  void Reset();
  [[nodiscard]] bool Next();
  int32_t Id();
  // Texts come out whole, however long.
  std::string ClassCode();
  int32_t AttributeCount();
  std::string GetAttributeId(int32_t Pos);  // 0-based, as the library counts
  std::string GetAttribute(int32_t Pos);
  int64_t Position();
  int64_t Size();
  [[nodiscard]] bool SetPosition(int64_t Pos);

 private:
  void* FApi = nullptr;
  std::string FFileName;
};

// Reads geometry records. Metric, VectorCount, the part sizes and Z are
// fetched once per record; every move to another record forgets them.
class TSpatialReader {
 public:
  explicit TSpatialReader(void* AOwner = nullptr);
  ~TSpatialReader();
  TSpatialReader(const TSpatialReader&) = delete;
  TSpatialReader& operator=(const TSpatialReader&) = delete;

  bool Reading = false;
  void Loaded();

  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Name);  // as TAttributeReader's
  void* Api() const { return FApi; }

  void Reset();
  [[nodiscard]] bool Next();
  int32_t Id();
  int32_t VertexCount();
  int32_t Local();
  const base::VERTEX* Metric();
  int32_t VectorCount();
  // Vertex count of part Pos (0-based); 0 outside the record's parts.
  int32_t GetVectorSize(int32_t Pos);
  // One height per vertex, null for a plane record.
  const double* Z();
  int64_t Position();
  [[nodiscard]] bool SetPosition(int64_t Pos);

 private:
  void ClearCaches();

  void* FApi = nullptr;
  std::string FFileName;
  const base::VERTEX* FMetric = nullptr;
  const int32_t* FSizes = nullptr;
  const int32_t* FPositions = nullptr;
  int32_t FVectorCount = -1;  // -1: not fetched yet
  const double* FZ = nullptr;
  bool FZKnown = false;  // a plane record's Z is null, which is an answer too
};

// Writes attribute records. A writer that could not be created drops its
// records; HasHandle tells a caller that must know.
class TAttributeWriter {
 public:
  explicit TAttributeWriter(void* AOwner = nullptr);
  ~TAttributeWriter();
  TAttributeWriter(const TAttributeWriter&) = delete;
  TAttributeWriter& operator=(const TAttributeWriter&) = delete;

  const std::string& FileName() const { return FFileName; }
  // Completes the current file, then creates one on Name (none for an
  // empty name); the name is stored whatever the result.
  void SetFileName(const std::string& Name);
  [[nodiscard]] bool HasHandle() const { return FApi != nullptr; }

  // The record's position, -1 when it was not written (or no handle).
  int64_t AddRecord(int32_t Id, int32_t UserId, const char* ClassId);
  void AddAtribute(const char* Id, const char* Value);

 private:
  void* FApi = nullptr;
  std::string FFileName;
};

class TSpatialWriter {
 public:
  explicit TSpatialWriter(void* AOwner = nullptr);
  ~TSpatialWriter();
  TSpatialWriter(const TSpatialWriter&) = delete;
  TSpatialWriter& operator=(const TSpatialWriter&) = delete;

  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Name);  // as TAttributeWriter's
  [[nodiscard]] bool HasHandle() const { return FApi != nullptr; }

  // The record's position, -1 when it was not written (or no handle).
  int64_t AddRecord(int32_t Id, int32_t Local, const int32_t* Counts, const base::VERTEX* Pnt, int32_t VectorCount);
  int64_t AddRecord3D(int32_t Id, int32_t Local, const int32_t* Counts, const base::VERTEX* Pnt,
                      int32_t VectorCount, const double* Z);

 private:
  void* FApi = nullptr;
  std::string FFileName;
};
