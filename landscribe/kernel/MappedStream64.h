// A file stream with a 64-bit position and size that serves reads from one
// sliding memory-mapped view of the file when the request fits a view, and
// by plain file reads otherwise. Writes always go through the file: a byte
// written through a view whose block the file system cannot give (a full
// disk, a quota, a file made immutable meanwhile) ends the process, where a
// plain write is refused and the caller can fail cleanly. The views, mapped
// for reading only, share the file's pages and see every write at once.
// Map files, the program's raster files and TIFF files go through it.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/sys/file.h"
#include "platform/sys/stream.h"

class TMappedStream64 : public sys::Stream {
 public:
  // aname: Windows-1251 path. mode: sys::fmCreate creates a new file (an
  // existing one is refused); any other mode opens an existing file, for
  // writing when bit 0 or bit 1 is set (fmOpenWrite, fmOpenReadWrite), read
  // only otherwise. bufSize: view size in MB (at most 2047), rounded up to the
  // allocation granularity; 0 or less gives one granularity unit.
  // Raises sys::EStreamError("Can't open file") when the file cannot be
  // opened or created.
  TMappedStream64(const std::string& aname, uint16_t mode, int32_t bufSize);
  // A stream over a file already open (writable when the file is), of the
  // size Size when known (a file just made has none), asked of the file
  // when negative.
  TMappedStream64(sys::File&& file, int32_t bufSize, int64_t Size = -1);
  // Releases the view and sets the end of the file at Size (a writable
  // stream whose size was lowered is cut there), then closes the file.
  ~TMappedStream64() override;
  TMappedStream64(const TMappedStream64&) = delete;
  TMappedStream64& operator=(const TMappedStream64&) = delete;

  int64_t Position() const { return FPosition; }
  // A negative position raises sys::EStreamError. A position past Size is
  // kept on a writable stream (the next write extends the stream from there);
  // a read-only stream holds it at Size - 1 at most.
  void SetPosition(int64_t P);
  int64_t Size() const { return FSize; }
  // Raising Size extends the file at once; lowering it stops reads there and
  // cuts the file when the stream is destroyed. Raises
  // sys::EWriteError("Can not change file size") on a read-only stream, for
  // a negative size, or when the file cannot be extended.
  void SetSize(int64_t N) override;
  int64_t GetSize() override { return FSize; }

  // Read and Write transfer at Position and advance it by the result; a
  // result below Count means end of stream or a failed transfer (a write the
  // file refuses). Writing to a read-only stream writes nothing.
  int32_t Read(void* Buffer, int32_t Count) override {
    // A record inside the current view is a plain memory copy.
    if (InView(Count) && Buffer) {
      std::memcpy(Buffer, FView.Data() + (FPosition - FBufferPosition), size_t(Count));
      FPosition += Count;
      return Count;
    }
    return ReadSlow(Buffer, Count);
  }
  int32_t Write(const void* Buffer, int32_t Count) override { return WriteSlow(Buffer, Count); }
  // Writes the pieces one after another from file offset Pos in gathered
  // system calls, past the end too (the stream grows), without moving
  // Position; false unless every byte was written or on a read-only stream.
  // Large writes of many pieces (the rows of raster frames) go to the file
  // without a copy into one buffer.
  [[nodiscard]] bool WriteGathered(int64_t Pos, const sys::File::Piece* Pieces, size_t Count);
  // Count bytes after the end of the stream, where the file ends at the
  // moment of the write (sys::File::AppendAtEnd): the stream grows by the
  // bytes appended and its position stands after them. Where the file no
  // longer ends where the stream does (another program cut it or made it
  // longer), they land at the file's end, and its length stays other than
  // the stream's. NoFlag: nothing written, the system refused the append
  // flag; write at Size instead, after a look.
  [[nodiscard]] sys::File::AppendResult AppendAtEnd(const void* Buffer, int32_t Count);
  // Origin 0 from the beginning, 1 from the current position, any other
  // value from the end; stores the sum (also past the end) and returns it.
  // A negative sum raises sys::EStreamError.
  int64_t Seek(int64_t Offset, int Origin) override;

  // The current view: address (null when none), file offset and length.
  const uint8_t* Buffer() const { return FView.Data(); }
  int64_t BufferPosition() const { return FBufferPosition; }
  int32_t BufferSize() const { return FBufferSize; }
  int32_t MaxBufferSize() const { return FMaxBufferSize; }
  [[nodiscard]] bool Writable() const { return FWritable; }
  // The open file under the stream, for positional transfers past the views
  // (one page cache: the views see them and they see the views).
  sys::File& PlainFile() { return FFile; }
  // Whether the file is now shorter than the stream: another program has
  // cut it short. Asks the system for the file's size, so callers ask once
  // for many transfers, never per read.
  [[nodiscard]] bool FileCut() const {
    const int64_t n = FFile.Size();
    return n >= 0 && n < FSize;
  }
  // Whether the file's length is now other than the stream's, shorter or
  // longer: after appends at the file's end (AppendAtEnd), a cut or a
  // growth by another program before them. A system call, as FileCut.
  [[nodiscard]] bool FileSizeOther() const {
    const int64_t n = FFile.Size();
    return n >= 0 && n != FSize;
  }

 private:
  // Count bytes at Position lie inside the current view and the stream
  // (written without sums that could overflow at huge positions).
  void SetViewSize(int32_t bufSize);
  [[nodiscard]] bool InView(int32_t Count) const {
    return Count > 0 && FBufferSize > 0 && FPosition >= FBufferPosition &&
           Count <= FBufferPosition + FBufferSize - FPosition && Count <= FSize - FPosition;
  }
  [[nodiscard]] int32_t ReadSlow(void* Buffer, int32_t Count);
  [[nodiscard]] int32_t WriteSlow(const void* Buffer, int32_t Count);
  [[nodiscard]] bool EnsureView(int32_t Count, int64_t Pos);
  void ReleaseView();
  void CloseMapping() { FFileMap = false; }
  [[nodiscard]] int32_t PlainRead(void* Buffer, int32_t Count);
  [[nodiscard]] int32_t PlainWrite(const void* Buffer, int32_t Count);

  int64_t FPosition = 0;
  int64_t FSize = 0;
  int32_t FMaxBufferSize = 0;
  int32_t FPageGranularity = 0;
  int32_t FBufferSize = 0;
  int64_t FBufferPosition = 0;
  sys::MappedView FView;
  sys::File FFile;
  // Whether the views may be placed: views are mapped straight from the file
  // here, so the mapping object is only this mark, closed at the same moments.
  bool FFileMap = false;
  bool FWritable = false;
  // SetSize lowered the size: only then is the file cut when the stream is
  // destroyed. A file that changed on disk for other reasons is left alone.
  bool FSizeLowered = false;
};
