#include "landscribe/mapstore/KeepJournal.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/mapstore/SF_Types.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

namespace {

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full;

uint64_t Round(uint64_t Acc, uint64_t W) {
  Acc += W * kP2;
  Acc = (Acc << 31) | (Acc >> 33);
  return Acc * kP1;
}

// A record as the journal holds it: where its old bytes are.
struct TFound {
  int File;
  int64_t Start;  // in the file
  uint32_t Count;
  int64_t At;  // offset of the bytes in the journal
};

const std::string& NameOf(const TMapFileNames& N, int I) { return I == 0 ? N.SF : I == 1 ? N.MF : N.HF; }

}  // namespace

uint64_t JournalSum(uint64_t Seed, const void* Data, size_t Count) {
  const uint8_t* p = static_cast<const uint8_t*>(Data);
  uint64_t l[4] = {Seed + kP1, Seed ^ kP2, Seed - kP1, Seed * kP2 + 1};
  for (; Count >= 32; p += 32, Count -= 32) {
    uint64_t w[4];
    std::memcpy(w, p, sizeof w);
    for (int k = 0; k < 4; ++k) l[k] = Round(l[k], w[k]);
  }
  uint64_t h = Round(Round(Round(Round(Count, l[0]), l[1]), l[2]), l[3]);
  for (; Count >= 8; p += 8, Count -= 8) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    h = Round(h, w);
  }
  for (; Count > 0; ++p, --Count) h = Round(h, *p);
  h ^= h >> 29;
  return h * kP1;
}

namespace {
uint64_t HeadSum(const TJournalHead& H) {
  const uint64_t sum = JournalSum(JournalSum(0, &H, offsetof(TJournalHead, Sum)), &H.Serial, sizeof H.Serial);
  // Zero says that no command runs.
  return sum == 0 ? 1 : sum;
}
}  // namespace

TJournalHead MakeJournalHead(const int64_t Size[3], uint64_t Serial) {
  TJournalHead h{};
  std::memcpy(h.Mark, kJournalMark, sizeof h.Mark);
  h.Version = kJournalVersion;
  h.Chunk = uint32_t(kJournalChunk);
  for (int f = 0; f < 3; ++f) h.Size[f] = Size[f];
  h.Serial = Serial;
  h.Sum = HeadSum(h);
  return h;
}

TJournalRecord MakeJournalRecord(int File, int64_t At, const void* Old, uint32_t Count, uint64_t Serial) {
  TJournalRecord r{};
  r.Tag = kJournalTag;
  r.File = uint32_t(File);
  r.At = At;
  r.Count = Count;
  r.Sum = JournalSum(JournalSum(Serial, &r, offsetof(TJournalRecord, Sum)), Old, Count);
  return r;
}

bool JournalHoldsACommand(const std::string& SFName) {
  sys::File j;
  TJournalHead h{};
  if (!j.Open(JournalName(SFName), sys::File::kRead)) return false;
  const int64_t got = j.ReadAt(0, &h, sizeof h);
  if (got < 0 || std::memcmp(h.Mark, kJournalMark, size_t(std::min<int64_t>(got, sizeof h.Mark))) != 0) return false;
  // A head cut short was being written for a command's first write, and is
  // rolled back as the command's (RollBackJournal).
  const bool pages = got >= kJournalHeadV1 && h.Version == 1;
  return got < (pages ? kJournalHeadV1 : int64_t(sizeof h)) || pages || h.Sum != 0;
}

TRollBack RollBackJournal(const std::string& SFName) {
  const std::string name = JournalName(SFName);
  if (!sys::FileExists(name)) return TRollBack::None;
  const TMapFileNames set = MapFileNames(SFName);
  // Without the files it was kept for, a journal has nothing to go back to.
  if (!sys::FileExists(set.SF) || !sys::FileExists(set.MF) || !sys::FileExists(set.HF))
    return sys::DeleteFile(name) ? TRollBack::None : TRollBack::Failed;
  sys::File j;
  if (!j.Open(name, sys::File::kRead)) return TRollBack::Failed;
  const int64_t length = j.Size();
  if (length < 0) return TRollBack::Failed;
  TJournalHead h{};
  const int64_t got = j.ReadAt(0, &h, sizeof h);
  if (got < 0) return TRollBack::Failed;
  // A head cut short guarded no write: the files are as they were.
  const size_t markHad = size_t(std::min<int64_t>(got, sizeof h.Mark));
  if (std::memcmp(h.Mark, kJournalMark, markHad) != 0) return TRollBack::Refused;
  // Version 1 kept whole pages, each record naming its page, after a
  // shorter head.
  const bool pages = got >= kJournalHeadV1 && h.Version == 1;
  const int64_t headSize = pages ? kJournalHeadV1 : int64_t(sizeof h);
  // A head cut short was written with the command's first record, before
  // its first write: the files are as they were before the command.
  if (got < headSize) {
    j.Close();
    return sys::DeleteFile(name) ? TRollBack::Done : TRollBack::Failed;
  }
  // An idle head guards nothing: the last command's work stands.
  if (!pages && h.Sum == 0) {
    j.Close();
    return sys::DeleteFile(name) ? TRollBack::None : TRollBack::Failed;
  }
  if ((h.Version != kJournalVersion && !pages) || h.Chunk != uint32_t(kJournalChunk) ||
      h.Sum != (pages ? JournalSum(0, &h, offsetof(TJournalHead, Sum)) : HeadSum(h)))
    return TRollBack::Refused;
  const uint64_t seed = pages ? 0 : h.Serial;
  for (int64_t s : h.Size)
    if (s < 0) return TRollBack::Refused;

  // Every whole record, checked before any file is touched.
  std::vector<TFound> found;
  std::vector<uint8_t> buf(static_cast<size_t>(kJournalChunk));
  for (int64_t at = headSize; at + int64_t(sizeof(TJournalRecord)) <= length;) {
    TJournalRecord r{};
    if (j.ReadAt(at, &r, sizeof r) != int64_t(sizeof r)) return TRollBack::Failed;
    if (r.Count > uint32_t(kJournalChunk) || at + int64_t(sizeof r) + r.Count > length) break;
    if (j.ReadAt(at + int64_t(sizeof r), buf.data(), r.Count) != int64_t(r.Count)) return TRollBack::Failed;
    const uint64_t sum = JournalSum(JournalSum(seed, &r, offsetof(TJournalRecord, Sum)), buf.data(), r.Count);
    // The first record that is not whole ends the journal: its write, and
    // any after it, never reached the files.
    if (r.Tag != kJournalTag || sum != r.Sum) break;
    // A whole record holds bytes of a file as it was at the keep.
    if (r.File > 2 || r.At < 0 || r.Count == 0) return TRollBack::Refused;
    if (pages && r.At > h.Size[r.File] / kJournalChunk) return TRollBack::Refused;
    const int64_t start = pages ? r.At * kJournalChunk : r.At;
    if (pages ? int64_t(r.Count) != std::min(kJournalChunk, h.Size[r.File] - start)
              : start > h.Size[r.File] - int64_t(r.Count))
      return TRollBack::Refused;
    found.push_back({int(r.File), start, r.Count, at + int64_t(sizeof r)});
    at += int64_t(sizeof r) + r.Count;
  }
  // A file shorter than at the keep lost bytes to a cut, which are kept
  // before it is made: a file whose lost bytes no record holds was not the
  // one the journal was written for.
  sys::File files[3];
  for (int f = 0; f < 3; ++f) {
    if (!files[f].Open(NameOf(set, f), sys::File::kReadWrite)) return TRollBack::Failed;
    const int64_t now = files[f].Size();
    if (now < 0) return TRollBack::Failed;
    if (now >= h.Size[f]) continue;
    std::vector<std::pair<int64_t, int64_t>> held;
    for (const TFound& r : found)
      if (r.File == f) held.emplace_back(r.Start, r.Start + r.Count);
    std::sort(held.begin(), held.end());
    int64_t covered = now;
    for (const auto& [from, till] : held) {
      if (from > covered) break;
      covered = std::max(covered, till);
    }
    if (covered < h.Size[f]) return TRollBack::Refused;
  }
  for (int f = 0; f < 3; ++f)
    if (files[f].Size() != h.Size[f] && !files[f].SetSize(h.Size[f])) return TRollBack::Failed;
  // The earliest record of a byte holds its bytes at the keep: the records
  // go back last to first, so that it is the one that stands.
  for (auto r = found.rbegin(); r != found.rend(); ++r) {
    if (j.ReadAt(r->At, buf.data(), r->Count) != int64_t(r->Count)) return TRollBack::Failed;
    if (!files[r->File].WriteAt(r->Start, buf.data(), r->Count)) return TRollBack::Failed;
  }
  for (sys::File& f : files) f.Close();
  j.Close();
  return sys::DeleteFile(name) ? TRollBack::Done : TRollBack::Failed;
}

TRollBack SettleJournal(const std::string& SFName) {
  const TRollBack r = RollBackJournal(SFName);
  const std::string name = JournalName(SFName);
  if (r == TRollBack::Refused) {
    ui::MessageBox(kJournalRefusedText + name, std::string(), ui::MsgKind::Error, ui::MsgButtons::Ok);
    // Told and not applied; one that cannot be deleted is told again at the next open.
    (void)sys::DeleteFile(name);
  } else if (r == TRollBack::Failed) {
    ui::MessageBox(kJournalFailedText + name, std::string(), ui::MsgKind::Error, ui::MsgButtons::Ok);
  }
  return r;
}
