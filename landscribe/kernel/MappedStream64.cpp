#include "landscribe/kernel/MappedStream64.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Positions beyond this cannot take a 32-bit count without overflowing.
constexpr int64_t kMaxPosition = INT64_MAX - INT32_MAX;

}  // namespace

void TMappedStream64::SetViewSize(int32_t bufSize) {
  FPageGranularity = int32_t(sys::kMapGranularity);
  if (bufSize > 2047) bufSize = 2047;  // the view size must fit 32 bits
  if (bufSize > 0) {
    int64_t b = int64_t(bufSize) * 1048576;
    b = (b + FPageGranularity - 1) / FPageGranularity * FPageGranularity;
    FMaxBufferSize = int32_t(std::min<int64_t>(b, INT32_MAX / FPageGranularity * FPageGranularity));
  } else {
    FMaxBufferSize = FPageGranularity;
  }
}

TMappedStream64::TMappedStream64(sys::File&& file, int32_t bufSize, int64_t Size) : FFile(std::move(file)) {
  SetViewSize(bufSize);
  if (!FFile.IsOpen()) throw sys::EStreamError("Can't open file");
  FWritable = FFile.Writable();
  FSize = Size >= 0 ? Size : FFile.Size();
  if (FSize < 0) throw sys::EStreamError("Can't open file");
}

TMappedStream64::TMappedStream64(const std::string& aname, uint16_t mode, int32_t bufSize) {
  SetViewSize(bufSize);
  sys::File::Mode m;
  if (mode == sys::fmCreate) {
    m = sys::File::kCreateNew;
    FWritable = true;
  } else if (mode & 3) {
    m = sys::File::kReadWrite;
    FWritable = true;
  } else {
    m = sys::File::kRead;
    FWritable = false;
  }
  if (!FFile.Open(aname, m)) throw sys::EStreamError("Can't open file");
  FSize = FFile.Size();
  if (FSize < 0) throw sys::EStreamError("Can't open file");
}

TMappedStream64::~TMappedStream64() {
  ReleaseView();
  CloseMapping();
  // A destructor has no one to tell; a file left longer keeps its data.
  if (FWritable && FSizeLowered && FFile.Size() > FSize) (void)FFile.SetSize(FSize);
  FFile.Close();
}

void TMappedStream64::ReleaseView() {
  // Nothing is written through a view: unmapping is all there is to do.
  FView.Unmap();
  FBufferSize = 0;
  FBufferPosition = 0;
}

bool TMappedStream64::EnsureView(int32_t Count, int64_t Pos) {
  if (FView.IsMapped() && FBufferPosition <= Pos && Pos + Count <= FBufferPosition + FBufferSize) return true;
  ReleaseView();
  if (Count > FMaxBufferSize || Pos < 0) {
    CloseMapping();
    return false;
  }
  FFileMap = true;
  int64_t start, size;
  if (FMaxBufferSize >= FSize) {
    start = 0;
    size = FSize;
  } else {
    const int64_t G = FPageGranularity;
    start = Pos / G * G;
    size = std::min<int64_t>(FMaxBufferSize, FSize - start);
    // Only a request that begins after the window's first byte and ends
    // inside it gets the window.
    if (!(Pos > start && Pos + Count <= start + size)) size = 0;
  }
  // A view never reaches past the file's end, and an empty stream has none.
  // It is only read from: writes go through the file.
  if (size > 0 && FView.Map(FFile, start, size_t(size), false)) {
    FBufferPosition = start;
    FBufferSize = int32_t(size);
    return true;
  }
  ReleaseView();
  CloseMapping();
  return false;
}

int32_t TMappedStream64::PlainRead(void* Buffer, int32_t Count) {
  int64_t r = FFile.ReadAt(FPosition, Buffer, size_t(Count));
  return r < 0 ? 0 : int32_t(r);
}

int32_t TMappedStream64::PlainWrite(const void* Buffer, int32_t Count) {
  return int32_t(sys::WriteAtSome(FFile, FPosition, Buffer, size_t(Count)));
}

bool TMappedStream64::WriteGathered(int64_t Pos, const sys::File::Piece* Pieces, size_t Count) {
  if (!FWritable || Pos < 0 || Pos > kMaxPosition) return false;
  int64_t total = 0;
  for (size_t k = 0; k < Count; ++k) total += int64_t(Pieces[k].n);
  if (total == 0) return true;
  // Plain writes share the page cache with a view; only a longer file needs
  // the view let go, as for any write that extends it.
  if (Pos + total > FSize) {
    ReleaseView();
    CloseMapping();
  }
  if (!FFile.WriteAtGathered(Pos, Pieces, Count)) return false;
  FSize = std::max(FSize, Pos + total);
  return true;
}

sys::File::AppendResult TMappedStream64::AppendAtEnd(const void* Buffer, int32_t Count) {
  if (!FWritable || !Buffer || Count <= 0 || FSize > kMaxPosition) return sys::File::AppendResult::Failed;
  // A longer file: the view lets go, as for any write that extends it.
  ReleaseView();
  CloseMapping();
  size_t written = 0;
  const sys::File::AppendResult r = FFile.AppendAtEnd(Buffer, size_t(Count), written);
  FSize += int64_t(written);
  FPosition = FSize;
  return r;
}

int32_t TMappedStream64::ReadSlow(void* Buffer, int32_t Count) {
  if (!Buffer || Count <= 0 || FPosition >= FSize) return 0;
  if (FPosition + Count > FSize) Count = int32_t(FSize - FPosition);
  int32_t res;
  if (EnsureView(Count, FPosition)) {
    std::memcpy(Buffer, FView.Data() + (FPosition - FBufferPosition), size_t(Count));
    res = Count;
  } else {
    res = PlainRead(Buffer, Count);
  }
  FPosition += res;
  return res;
}

int32_t TMappedStream64::WriteSlow(const void* Buffer, int32_t Count) {
  if (!FWritable || !Buffer || Count <= 0 || FPosition > kMaxPosition) return 0;
  // A write that extends the stream lets the view go, so that the next view
  // maps the new length; one inside it leaves the view, which sees the
  // written pages. Either way the file takes the bytes, or refuses them.
  if (FPosition + Count > FSize) {
    ReleaseView();
    CloseMapping();
  }
  const int32_t res = PlainWrite(Buffer, Count);
  // A short write keeps what the stream already held.
  if (res > 0) FSize = std::max(FSize, FPosition + res);
  FPosition += res;
  return res;
}

void TMappedStream64::SetPosition(int64_t P) {
  if (P < 0) throw sys::EStreamError("Negative stream position");
  if (!FWritable && P > FSize - 1) P = std::max<int64_t>(FSize - 1, 0);
  FPosition = P;
}

int64_t TMappedStream64::Seek(int64_t Offset, int Origin) {
  int64_t base = Origin == sys::soFromBeginning ? 0 : Origin == sys::soFromCurrent ? FPosition : FSize;
  int64_t p;
  if (__builtin_add_overflow(base, Offset, &p) || p < 0) throw sys::EStreamError("Negative stream position");
  FPosition = p;
  return p;
}

void TMappedStream64::SetSize(int64_t N) {
  if (!FWritable || N < 0) throw sys::EWriteError("Can not change file size");
  if (N > FSize) {
    ReleaseView();
    CloseMapping();
    if (!FFile.SetSize(N)) throw sys::EWriteError("Can not change file size");
  }
  if (N < FSize) FSizeLowered = true;
  FSize = N;
}
