/*
 * Puts text and binary data set files behind one set of readers and writers, and derives the names
 * of a whole set from one name. Each wrapper creates either its binary or its text object in the
 * constructor and keeps that choice for life, so forwarding calls test binary_ and otherwise use
 * text_. The spatial reader also tries the face file and the record index, and keeps the index
 * only after comparing it with the geometry file. From then on the index sets the reading order
 * and the geometry reader is moved to the position each entry names.
 */
#include "geokern/vector/spatial_ex.h"

#include <algorithm>
#include <vector>

#include "geokern/support/utils.h"

namespace topo {

namespace {

// The name without its extension (the extension of the last component only).
std::string WithoutExtension(std::string_view name) {
  std::string s(name);
  const std::string ext = support::GetFileExt(s);
  // Cuts only when the name really ends in the reported extension; otherwise the name stays whole.
  if (!ext.empty() && s.size() >= ext.size() && s.compare(s.size() - ext.size(), ext.size(), ext) == 0)
    s.resize(s.size() - ext.size());
  return s;
}

}  // namespace

// The extension is compared in upper case, so "roads.BSpatial" is binary and gives roads.bspatial,
// roads.battribute, roads.bindex, roads.face and roads.face.battribute. Any other extension, or
// none, selects the text names. The face file itself has one name in both forms.
TDataSetNames TDataSetNames::FromAnyName(std::string_view name) {
  TDataSetNames n;
  const std::string ext = support::UpperString(support::GetFileExt(std::string(name)));
  n.binary = ext == ".BSPATIAL" || ext == ".BATTRIBUTE";
  // Every side file keeps the whole base name: a base such as "a.b" must not
  // lose ".b" and so reach the files of the data set "a".
  const std::string base = WithoutExtension(name);
  n.spatial = base + (n.binary ? ".bspatial" : ".spatial");
  n.attribute = base + (n.binary ? ".battribute" : ".attribute");
  n.index = base + (n.binary ? ".bindex" : ".index");
  n.face = base + ".face";
  n.faceAttribute = n.face + (n.binary ? ".battribute" : ".attribute");
  return n;
}

// Both the spatial and the attribute name receive the given name, so a caller must use only the
// one it means to open. With "roads.dat" and binary true the index is roads.bindex, while the face
// file is roads.dat.face and its attributes roads.dat.face.battribute.
TDataSetNames TDataSetNames::FromExactName(std::string_view name, bool binary) {
  TDataSetNames n;
  n.binary = binary;
  n.spatial = std::string(name);
  n.attribute = std::string(name);
  n.index = support::ReplaceFileExt(std::string(name), binary ? ".bindex" : ".index");
  n.face = std::string(name) + ".face";
  n.faceAttribute = n.face + (binary ? ".battribute" : ".attribute");
  return n;
}

// ---------------------------------------------------------------------------
// TSpatialReaderEx

TSpatialReaderEx::TSpatialReaderEx(const TDataSetNames& names)
    : faceAttribute_(names.faceAttribute) {
  try {
    faces_ = std::make_unique<TFaceIndex>(names.face);
  } catch (...) {
    faces_.reset();
  }
  index_ = std::make_unique<TSpatialIndexEx>();
  // The geometry reader must exist before the index is judged, because IndexCoversRecords walks
  // it. An exception here is not caught and fails the whole construction.
  if (names.binary)
    binary_ = std::make_unique<TBinarySpatialReader64>(names.spatial);
  else
    text_ = std::make_unique<TSpatialReader>(names.spatial);
  // The tests below stop at the first failure, so the pass over the whole geometry file is made
  // only for an index that loaded with entries and without rejects. Dropping the index leaves Next
  // to the geometry reader alone.
  const bool loaded = names.binary ? index_->LoadBinary(names.index) : index_->LoadText(names.index);
  // An index is followed only when it lists every record of the geometry
  // file once and nothing else: an index with unreadable lines or records,
  // or one that misses records, would silently hide them.
  if (!loaded || index_->Count() == 0 || index_->Rejected() != 0 || !IndexCoversRecords()) index_.reset();
}

TSpatialReaderEx::~TSpatialReaderEx() = default;

// Walks the geometry file once, collects the position of every record and compares the sorted list
// with the positions named by the index. The reader is left rewound, so the first Next starts at
// the beginning even if the index is then dropped.
bool TSpatialReaderEx::IndexCoversRecords() {
  std::vector<int64_t> records;
  try {
    if (binary_) {
      binary_->Reset();
      while (binary_->Next()) records.push_back(binary_->GetPosition());
      binary_->Reset();
    } else {
      text_->Reset();
      while (text_->Next()) records.push_back(text_->GetPosition());
      text_->Reset();
    }
  } catch (...) {
    // An error part way counts as not covered; the reader is rewound here too because it stays in
    // use without the index.
    if (binary_) binary_->Reset();
    if (text_) text_->Reset();
    return false;
  }
  std::vector<int64_t> listed;
  listed.reserve(index_->Count());
  for (const auto& [id, r] : index_->Records()) listed.push_back(r.spatial_pos);
  std::sort(listed.begin(), listed.end());
  // Entries that share a position collapse to one before the comparison: entries at 0, 40 and 40
  // match records at 0 and 40, while a missing or extra position makes the lists differ.
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  std::sort(records.begin(), records.end());
  return listed == records;
}

// With an index only its cursor is rewound; the geometry reader keeps its record, so the getters
// still show the last one read until Next is called.
void TSpatialReaderEx::Reset() {
  if (index_)
    index_->Reset();
  else if (binary_)
    binary_->Reset();
  else
    text_->Reset();
}

bool TSpatialReaderEx::Next() {
  if (index_) {
    if (!index_->Next()) return false;
    // The index has already moved when this jump fails, so false can mean an unreadable position
    // as well as the end of the index.
    return SetPosition(index_->Current().spatial_pos);
  }
  return binary_ ? binary_->Next() : text_->Next();
}

// Without an index every id gives false, even one the geometry file holds. Find has to leave the
// entry current, as its position is read straight after.
bool TSpatialReaderEx::FindPosition(int64_t id) {
  if (!index_ || !index_->Find(id)) return false;
  return SetPosition(index_->Current().spatial_pos);
}

// Moves the geometry reader alone. The index entry stays where it was, so with an index a later
// Next continues from that entry and not from the given position.
bool TSpatialReaderEx::SetPosition(int64_t position) {
  return binary_ ? binary_->SetPosition(position) : text_->SetPosition(position);
}

int64_t TSpatialReaderEx::GetPosition() const { return binary_ ? binary_->GetPosition() : text_->GetPosition(); }
int64_t TSpatialReaderEx::GetSize() const { return binary_ ? binary_->GetSize() : text_->GetSize(); }
int32_t TSpatialReaderEx::GetId() const { return binary_ ? binary_->GetId() : text_->GetId(); }
int32_t TSpatialReaderEx::GetLocal() const { return binary_ ? binary_->GetLocal() : text_->GetLocal(); }
int32_t TSpatialReaderEx::GetLocal3D() const { return binary_ ? binary_->GetLocal3D() : text_->GetLocal3D(); }
int32_t TSpatialReaderEx::GetVertexCount() const {
  return binary_ ? binary_->GetVertexCount() : text_->GetVertexCount();
}
int32_t TSpatialReaderEx::GetVectorCount() const {
  return binary_ ? binary_->GetVectorCount() : text_->GetVectorCount();
}
const int32_t* TSpatialReaderEx::GetVectorSize() {
  return binary_ ? binary_->GetVectorSize() : text_->GetVectorSizes();
}
const int32_t* TSpatialReaderEx::GetVectorPos() const {
  return binary_ ? binary_->GetVectorPos() : text_->GetVectorStarts();
}
const base::VERTEX* TSpatialReaderEx::GetMetric() const {
  return binary_ ? binary_->GetMetric() : text_->GetVertices();
}
const double* TSpatialReaderEx::GetZ() const { return binary_ ? binary_->GetZ() : text_->GetHeights(); }

BOUND TSpatialReaderEx::GetBound() const {
  if (binary_) return binary_->GetBound();
  // For a text record the box is worked out from the vertices on each call: (2,5), (7,1) and (4,3)
  // give minx 2, miny 1, maxx 7, maxy 5. Heights take no part.
  BOUND b{};
  const int32_t n = text_->GetVertexCount();
  const base::VERTEX* v = text_->GetVertices();
  // A record without vertices gives a box of zeros, the same as a single point at the origin.
  if (n <= 0 || !v) return b;
  b = {v[0].x, v[0].y, v[0].x, v[0].y};
  for (int32_t i = 1; i < n; ++i) {
    b.minx = std::min(b.minx, v[i].x);
    b.miny = std::min(b.miny, v[i].y);
    b.maxx = std::max(b.maxx, v[i].x);
    b.maxy = std::max(b.maxy, v[i].y);
  }
  return b;
}

// ---------------------------------------------------------------------------
// TAttributeReaderEx

TAttributeReaderEx::TAttributeReaderEx(const std::string& path, bool binary) {
  if (binary)
    binary_ = std::make_unique<TBinaryAttributeReader64>(path);
  else
    text_ = std::make_unique<TAttributeReader>(path);
}

TAttributeReaderEx::~TAttributeReaderEx() = default;

void TAttributeReaderEx::Reset() { binary_ ? binary_->Reset() : text_->Reset(); }
bool TAttributeReaderEx::Next() { return binary_ ? binary_->Next() : text_->Next(); }
bool TAttributeReaderEx::SetPosition(int64_t position) {
  return binary_ ? binary_->SetPosition(position) : text_->SetPosition(position);
}
int64_t TAttributeReaderEx::GetPosition() const { return binary_ ? binary_->GetPosition() : text_->GetPosition(); }
int64_t TAttributeReaderEx::GetSize() const { return binary_ ? binary_->GetSize() : text_->GetSize(); }
int32_t TAttributeReaderEx::GetId() const { return binary_ ? binary_->GetId() : text_->GetId(); }
int32_t TAttributeReaderEx::GetUserId() const { return binary_ ? binary_->GetUserId() : text_->GetUserId(); }
std::string TAttributeReaderEx::GetClassCode() const {
  return binary_ ? std::string(binary_->GetClassCode()) : text_->GetClassCode();
}
int32_t TAttributeReaderEx::GetAttributeCount() const {
  return binary_ ? binary_->GetAttributeCount() : text_->GetAttributeCount();
}
std::string TAttributeReaderEx::GetAttributeId(int32_t index) const {
  return binary_ ? std::string(binary_->GetAttributeId(index)) : text_->GetAttributeId(index);
}
std::string TAttributeReaderEx::GetAttribute(int32_t index) const {
  return binary_ ? binary_->GetText(index) : text_->GetAttribute(index);
}
int32_t TAttributeReaderEx::GetAttributeDataType(int32_t index) const {
  return binary_ ? binary_->GetType(index) : text_->GetAttributeDataType(index);
}
int32_t TAttributeReaderEx::GetIntAttribute(int32_t index) const {
  return binary_ ? binary_->GetInt(index) : text_->GetIntAttribute(index);
}
double TAttributeReaderEx::GetDoubleAttribute(int32_t index) const {
  return binary_ ? binary_->GetDouble(index) : text_->GetDoubleAttribute(index);
}
int32_t TAttributeReaderEx::GetBlobAttribute(int32_t index, void* buffer, int32_t size) const {
  return binary_ ? binary_->GetBlob(index, buffer, size) : text_->GetBlobAttribute(index, buffer, size);
}

// ---------------------------------------------------------------------------
// Writers

TSpatialWriterEx::TSpatialWriterEx(const std::string& path, bool binary) {
  if (binary)
    binary_ = std::make_unique<TBinarySpatialWriter>(path);
  else
    text_ = std::make_unique<TSpatialWriter>(path);
}

TSpatialWriterEx::~TSpatialWriterEx() = default;

int64_t TSpatialWriterEx::AddRecord(int32_t id, int32_t local, const int32_t* counts, const base::VERTEX* vertices,
                                    int32_t vectorCount, const double* heights) {
  return binary_ ? binary_->AddRecord(id, local, counts, vertices, vectorCount, heights)
                 : text_->AddRecord(id, local, counts, vertices, vectorCount, heights);
}

TAttributeWriterEx::TAttributeWriterEx(const std::string& path, bool binary) {
  if (binary)
    binary_ = std::make_unique<TBinaryAttributeWriter>(path);
  else
    text_ = std::make_unique<TAttributeWriter>(path);
}

TAttributeWriterEx::~TAttributeWriterEx() = default;

namespace {
// Lets callers pass null for ids, codes and text values, which then reach the writers as empty
// strings.
const char* Text(const char* s) { return s ? s : ""; }
}  // namespace

int64_t TAttributeWriterEx::AddRecord(int32_t id, int32_t userId, const char* classCode) {
  return binary_ ? binary_->AddRecord(id, userId, Text(classCode)) : text_->AddRecord(id, userId, Text(classCode));
}
void TAttributeWriterEx::AddAttribute(const char* attributeId, const char* value) {
  // The binary writer has one overloaded AddAttribute chosen by the type of the value, while the
  // text writer has a method for each type. Changing a parameter type in these methods can
  // therefore select another overload.
  binary_ ? binary_->AddAttribute(Text(attributeId), Text(value)) : text_->AddAttribute(Text(attributeId), Text(value));
}
void TAttributeWriterEx::AddIntAttribute(const char* attributeId, int32_t value) {
  binary_ ? binary_->AddAttribute(Text(attributeId), value) : text_->AddIntAttribute(Text(attributeId), value);
}
void TAttributeWriterEx::AddDoubleAttribute(const char* attributeId, double value) {
  binary_ ? binary_->AddAttribute(Text(attributeId), value) : text_->AddDoubleAttribute(Text(attributeId), value);
}
void TAttributeWriterEx::AddBlobAttribute(const char* attributeId, const void* bytes, int32_t length) {
  binary_ ? binary_->AddAttribute(Text(attributeId), bytes, length)
          : text_->AddBlobAttribute(Text(attributeId), bytes, length);
}

}  // namespace topo
