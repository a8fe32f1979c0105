/*
 * Wraps the handle-based reader and writer functions of the spatial library in classes that own
 * one handle each, FApi. Setting a file name frees the old handle and opens a new one, and the
 * destructor frees the last. Readers throw when a file cannot be opened, while writers stay
 * without a handle and their add calls do nothing. TSpatialReader also caches what it fetches for
 * the current record and drops it before each move. Texts pass through a growing buffer, so
 * callers get whole strings.
 */
#include "landscribe/mapstore/SpatialComponents.h"

#include <cstring>
#include <vector>

#include "geokern/api/spatial.h"
#include "platform/sys/stream.h"

namespace {

// Control characters count as blank along with spaces. The unsigned type matters: bytes from 128
// up would be negative in a signed char and make a non-Latin name look blank.
[[nodiscard]] bool IsBlank(const std::string& S) {
  for (unsigned char c : S)
    if (c > ' ') return false;
  return true;
}

// The library copies texts as strncpy does: a text that fills the buffer
// comes without its terminator and may have been cut. The buffer grows
// until the copy leaves room for the terminator.
template <class Get>
std::string WholeText(Get get) {
  // Beyond this a text cannot come from a record the readers accept.
  constexpr size_t kMaxText = size_t(1) << 30;
  // A text of 255 bytes fits at once; one of 256 leaves no terminator and is fetched again with
  // 512. So get must give the same text on repeated calls.
  std::vector<char> buf(256);
  for (;;) {
    std::memset(buf.data(), 0, buf.size());
    if (!get(buf.data(), int32_t(buf.size()))) return std::string();
    const void* end = std::memchr(buf.data(), 0, buf.size());
    if (end != nullptr) return std::string(buf.data(), size_t(static_cast<const char*>(end) - buf.data()));
    // At the size limit the bytes are returned as they are, without a terminator having been
    // found, which ends the doubling.
    if (buf.size() >= kMaxText) return std::string(buf.data(), buf.size());
    buf.resize(buf.size() * 2);
  }
}

// Setting a reader's name: the rule shared by both readers.
template <class Create, class Free>
void OpenReader(void*& Api, std::string& Stored, const std::string& Name, bool Reading, Create create, Free free) {
  // The old handle is freed and cleared before anything can throw, so a failed open leaves no
  // stale handle for the destructor to free again. Stored changes only when the name is merely
  // kept for later or the open succeeds.
  free(Api);
  Api = nullptr;
  if (Reading) {
    Stored = Name;
    return;
  }
  if (IsBlank(Name)) return;
  void* h = create(Name.c_str());
  if (h == nullptr) throw sys::EStreamError("Can't open file");
  Api = h;
  Stored = Name;
}

}  // namespace

// ---------------------------------------------------------------------------
// TAttributeReader

TAttributeReader::TAttributeReader(void*) {}
TAttributeReader::~TAttributeReader() { FreeAR(FApi); }

void TAttributeReader::Loaded() {
  // Must come before SetFileName, which would otherwise just store the name again and open
  // nothing.
  Reading = false;
  if (!IsBlank(FFileName)) SetFileName(std::string(FFileName));
}

void TAttributeReader::SetFileName(const std::string& Name) {
  OpenReader(FApi, FFileName, Name, Reading, CreateAR, FreeAR);
}

void TAttributeReader::Reset() { ResetAR(FApi); }
bool TAttributeReader::Next() { return NextAR(FApi); }
int32_t TAttributeReader::Id() { return GetIdAR(FApi); }

std::string TAttributeReader::ClassCode() {
  return WholeText([this](char* b, int32_t n) { return GetClassCodeAR(FApi, b, n); });
}

int32_t TAttributeReader::AttributeCount() { return GetAttributeCountAR(FApi); }

std::string TAttributeReader::GetAttributeId(int32_t Pos) {
  return WholeText([this, Pos](char* b, int32_t n) { return GetAttributeIdAR(FApi, Pos, b, n); });
}

std::string TAttributeReader::GetAttribute(int32_t Pos) {
  return WholeText([this, Pos](char* b, int32_t n) { return GetAttributeAR(FApi, Pos, b, n); });
}

int64_t TAttributeReader::Position() { return GetPositionAR(FApi); }
int64_t TAttributeReader::Size() { return GetSizeAR(FApi); }
bool TAttributeReader::SetPosition(int64_t Pos) { return SetPositionAR(FApi, Pos); }

// ---------------------------------------------------------------------------
// TSpatialReader

TSpatialReader::TSpatialReader(void*) {}
TSpatialReader::~TSpatialReader() { FreeSR(FApi); }

void TSpatialReader::Loaded() {
  Reading = false;
  if (!IsBlank(FFileName)) SetFileName(std::string(FFileName));
}

void TSpatialReader::SetFileName(const std::string& Name) {
  // The cached pointers lead into data of the handle that OpenReader is about to free.
  ClearCaches();
  OpenReader(FApi, FFileName, Name, Reading, CreateSR, FreeSR);
}

void TSpatialReader::ClearCaches() {
  FMetric = nullptr;
  FSizes = nullptr;
  FPositions = nullptr;
  // A count of 0 is a real answer, so -1 marks one not yet asked for.
  FVectorCount = -1;
  FZ = nullptr;
  FZKnown = false;
}

// The caches point into the library's current record: whatever moves the
// reader makes them stale.
void TSpatialReader::Reset() {
  ClearCaches();
  ResetSR(FApi);
}

bool TSpatialReader::Next() {
  ClearCaches();
  return NextSR(FApi);
}

bool TSpatialReader::SetPosition(int64_t Pos) {
  ClearCaches();
  return SetPositionSR(FApi, Pos);
}

int32_t TSpatialReader::Id() { return GetIdSR(FApi); }
int32_t TSpatialReader::VertexCount() { return GetVertexCountSR(FApi); }
int32_t TSpatialReader::Local() { return GetLocalSR(FApi); }
int64_t TSpatialReader::Position() { return GetPositionSR(FApi); }

// The pointer belongs to the library and holds only until the reader moves or gets another file,
// so callers must copy what they want to keep.
const base::VERTEX* TSpatialReader::Metric() {
  if (FMetric == nullptr) FMetric = GetMetricSR(FApi);
  return FMetric;
}

int32_t TSpatialReader::VectorCount() {
  if (FVectorCount < 0) FVectorCount = GetVectorCountSR(FApi);
  return FVectorCount;
}

int32_t TSpatialReader::GetVectorSize(int32_t Pos) {
  // VectorCount also fills the cached count, so the array is never read outside it: with 3
  // vectors, positions 0 to 2 are read and -1 or 3 give 0.
  if (Pos < 0 || Pos >= VectorCount()) return 0;
  if (FSizes == nullptr) FSizes = GetVectorSizeSR(FApi);
  return FSizes ? FSizes[Pos] : 0;
}

const double* TSpatialReader::Z() {
  // Null is a valid answer here, so a separate flag records that the library was asked; testing
  // the pointer would repeat the call each time.
  if (!FZKnown) {
    FZ = GetZSR(FApi);
    FZKnown = true;
  }
  return FZ;
}

// ---------------------------------------------------------------------------
// Writers: re-created on every name, whatever the library answers.

TAttributeWriter::TAttributeWriter(void*) {}
TAttributeWriter::~TAttributeWriter() { FreeAW(FApi); }

void TAttributeWriter::SetFileName(const std::string& Name) {
  FFileName.clear();
  // The old writer is released before the new one is created, which matters when both names mean
  // the same file. A blank name just closes the writer.
  FreeAW(FApi);
  FApi = IsBlank(Name) ? nullptr : CreateAW(Name.c_str());
  // The name is kept even if CreateAW returned null, so a stored name does not prove that a file
  // is open; AddRecord then returns -1.
  FFileName = Name;
}

int64_t TAttributeWriter::AddRecord(int32_t Id, int32_t UserId, const char* ClassId) {
  if (FApi == nullptr) return -1;
  return AddRecordAW(FApi, Id, UserId, ClassId);
}

// The call names no record, so it depends on the state AddRecord left in the handle. Without a
// handle the attribute is dropped silently.
void TAttributeWriter::AddAtribute(const char* Id, const char* Value) {
  if (FApi != nullptr) AddAttributeAW(FApi, Id, Value);
}

TSpatialWriter::TSpatialWriter(void*) {}
TSpatialWriter::~TSpatialWriter() { FreeSW(FApi); }

void TSpatialWriter::SetFileName(const std::string& Name) {
  FFileName.clear();
  FreeSW(FApi);
  FApi = IsBlank(Name) ? nullptr : CreateSW(Name.c_str());
  FFileName = Name;
}

int64_t TSpatialWriter::AddRecord(int32_t Id, int32_t Local, const int32_t* Counts, const base::VERTEX* Pnt,
                                  int32_t VectorCount) {
  if (FApi == nullptr) return -1;
  return AddRecordSW(FApi, Id, Local, Counts, Pnt, VectorCount);
}

// Heights travel in an array of their own beside the plane vertices, as TSpatialReader hands them
// out through Metric and Z. Returns -1 when no file is open.
int64_t TSpatialWriter::AddRecord3D(int32_t Id, int32_t Local, const int32_t* Counts, const base::VERTEX* Pnt,
                                    int32_t VectorCount, const double* Z) {
  if (FApi == nullptr) return -1;
  return AddRecord3DSW(FApi, Id, Local, Counts, Pnt, VectorCount, Z);
}
