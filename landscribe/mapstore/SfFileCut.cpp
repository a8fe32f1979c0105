// The map's files cut short by another program while the map is open.
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/clock.h"

int64_t (*TSFFile::LookClock)() = &sys::PerformanceCounter;

bool TSFFile::LookAtSizes(uint8_t Files) {
  const int64_t now = LookClock();
  for (int f = 0; f < 3; ++f) {
    if ((Files >> f & 1) == 0) continue;
    fUnlooked[f] = 0;
    fLookedAt[f] = now;
    fLastByte[f] = -1;  // known only while appends go unlooked
    if (!fCutName.empty()) continue;
    TMappedStream64& s = Stream(f);
    bool named = true;
    const int64_t n = s.PlainFile().Size(named);
    fUnnamed = named ? uint8_t(fUnnamed & ~(1u << f)) : uint8_t(fUnnamed | 1u << f);
    // After appends at its real end, a file of another program's making
    // is one of another length, longer too.
    const bool longer = (fAppendedUnlooked >> f & 1) != 0 && n > s.Size();
    if (n >= 0 && (n < s.Size() || longer)) {
      const TMapFileNames names = MapFileNames(WorkingFileName());
      fCutName = f == 0 ? names.SF : f == 1 ? names.MF : names.HF;
      fCutLonger = longer;
    }
  }
  fWroteSinceLook &= uint8_t(~Files);
  fLookLeftOut &= uint8_t(~Files);
  fAppendedUnlooked &= uint8_t(~Files);
  // A file written since its last look and not looked at now keeps the
  // command's end looking.
  if (fWroteSinceLook == 0) fCutLookedEdits = fEdits;
  return !fCutName.empty();
}

std::string TSFFile::CutFile() {
  if (!fCutName.empty() || !HaveMap()) return fCutName;
  (void)LookAtSizes(7);  // what it found is fCutName
  return fCutName;
}

bool TSFFile::LookedWithin(int64_t At, int64_t Micros) {
  static const int64_t perSecond = sys::PerformanceFrequency();
  if (At == 0 || perSecond <= 0) return false;
  // A clock gone back tells nothing of when the look was.
  const int64_t since = LookClock() - At;
  return since >= 0 && since * 1000000 / perSecond < Micros;
}

std::string TSFFile::CutFileLately() {
  if (!fCutName.empty() || !HaveMap()) return fCutName;
  uint8_t stale = 0;
  for (int f = 0; f < 3; ++f)
    if (!LookedLately(fLookedAt[f])) stale |= uint8_t(1u << f);
  if (stale != 0) (void)LookAtSizes(stale);  // what it found is fCutName
  return fCutName;
}

std::string TSFFile::CutFileForDrawing() {
  if (!fCutName.empty() || !HaveMap()) return fCutName;
  uint8_t stale = 0;
  for (int f = 0; f < 3; ++f)
    if (!LookedWithin(fLookedAt[f], kFreshLookMicros)) stale |= uint8_t(1u << f);
  if (stale != 0) (void)LookAtSizes(stale);  // what it found is fCutName
  return fCutName;
}

std::string TSFFile::CutFileSinceWrites() {
  if (!fCutName.empty() || !HaveMap()) return fCutName;
  if (fCutLookedEdits == fEdits) return CutFileLately();
  // Only a file written since the last look can have taken a write past a
  // cut; one only read is looked at by the next command's look. Edits that
  // wrote no file get the whole look.
  const uint8_t files = fWroteSinceLook == 0 ? 7 : fWroteSinceLook;
  (void)LookAtSizes(files);  // what it found is fCutName
  return fCutName;
}

bool TSFFile::AppendsAtEnd(int File, int64_t Pos) {
  const sys::File* f = fKeep.On ? PlainFile(File) : nullptr;
  return f != nullptr && Pos == Stream(File).Size() && f->AppendsAtEnd();
}

int64_t TSFFile::WriteEnd(int File, int64_t Pos, const void* Buf, int64_t Count) {
  const int64_t end = Pos + Count;
  // The last byte, where the file holds it already, is left out: the write
  // then ends inside the file.
  if ((fAppendedUnlooked >> File & 1) != 0 && Count > 0 && end == Stream(File).Size() && fLastByte[File] >= 0 &&
      static_cast<const uint8_t*>(Buf)[Count - 1] == fLastByte[File])
    return end - 1;
  return end;
}

bool TSFFile::WriteMeetsCut(int File, int64_t Pos, const void* Buf, int64_t Count) {
  if (!fCutName.empty()) return true;
  const uint8_t bit = uint8_t(1u << File);
  // An append at the file's real end lands past no cut; one made after a
  // cut or a growth leaves the file another length than the map's, which
  // the writes after it cannot undo and the command's end finds. So it
  // stands for the look due at the command's first write into the file.
  if (fUnlooked[File] < kCutLookBytes && AppendsAtEnd(File, Pos)) {
    fLookDue &= uint8_t(~bit);
    return false;
  }
  const int64_t End = WriteEnd(File, Pos, Buf, Count);
  const bool inside = End < Stream(File).Size();
  // Appended to unlooked: a write that ends inside the file leaves it the
  // length it has; one reaching its end looks first.
  if ((fAppendedUnlooked & bit) != 0 && fUnlooked[File] < kCutLookBytes) return !inside && LookAtSizes(bit);
  if ((fLookDue & bit) == 0 && fUnlooked[File] < kCutLookBytes && (inside || (fLookLeftOut & bit) == 0)) return false;
  // A cut may have come since the command's start looked, however lately;
  // but one that comes within kFreshLookMicros of a look of the command's
  // own, before a write that ends inside the file, leaves the file short,
  // and is left to the look at the command's end, which every file written
  // since its last look takes (fWroteSinceLook).
  const bool start = (fLookDue & bit) != 0 && fUnlooked[File] < kCutLookBytes;
  fLookDue &= uint8_t(~bit);
  if (start && inside && fLookedAt[File] >= fLooksFrom && LookedWithin(fLookedAt[File], kFreshLookMicros)) {
    fLookLeftOut |= bit;
    return false;
  }
  return LookAtSizes(bit);
}
