#include "landscribe/mapstore/KeepJournal.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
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
  int64_t Page;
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

TJournalHead MakeJournalHead(const int64_t Size[3]) {
  TJournalHead h{};
  std::memcpy(h.Mark, kJournalMark, sizeof h.Mark);
  h.Version = kJournalVersion;
  h.PageSize = uint32_t(kJournalPage);
  for (int f = 0; f < 3; ++f) h.Size[f] = Size[f];
  h.Sum = JournalSum(0, &h, offsetof(TJournalHead, Sum));
  return h;
}

TJournalRecord MakeJournalRecord(int File, int64_t Page, const void* Old, uint32_t Count) {
  TJournalRecord r{};
  r.Tag = kJournalTag;
  r.File = uint32_t(File);
  r.Page = Page;
  r.Count = Count;
  r.Sum = JournalSum(JournalSum(0, &r, offsetof(TJournalRecord, Sum)), Old, Count);
  return r;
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
  if (got < int64_t(sizeof h)) {
    j.Close();
    return sys::DeleteFile(name) ? TRollBack::Done : TRollBack::Failed;
  }
  if (h.Version != kJournalVersion || h.PageSize != uint32_t(kJournalPage) ||
      h.Sum != JournalSum(0, &h, offsetof(TJournalHead, Sum)))
    return TRollBack::Refused;
  for (int64_t s : h.Size)
    if (s < 0) return TRollBack::Refused;

  // Every whole record, checked before any file is touched.
  std::vector<TFound> found;
  std::vector<uint8_t> buf(static_cast<size_t>(kJournalPage));
  for (int64_t at = sizeof h; at + int64_t(sizeof(TJournalRecord)) <= length;) {
    TJournalRecord r{};
    if (j.ReadAt(at, &r, sizeof r) != int64_t(sizeof r)) return TRollBack::Failed;
    if (r.Count > uint32_t(kJournalPage) || at + int64_t(sizeof r) + r.Count > length) break;
    if (j.ReadAt(at + int64_t(sizeof r), buf.data(), r.Count) != int64_t(r.Count)) return TRollBack::Failed;
    const uint64_t sum = JournalSum(JournalSum(0, &r, offsetof(TJournalRecord, Sum)), buf.data(), r.Count);
    // The first record that is not whole ends the journal: its write, and
    // any after it, never reached the files.
    if (r.Tag != kJournalTag || sum != r.Sum) break;
    // A whole record must be a page of a file as it was at the keep.
    if (r.File > 2 || r.Page < 0 || r.Page > h.Size[r.File] / kJournalPage) return TRollBack::Refused;
    const int64_t start = r.Page * kJournalPage;
    if (int64_t(r.Count) != std::min(kJournalPage, h.Size[r.File] - start) || r.Count == 0) return TRollBack::Refused;
    found.push_back({int(r.File), r.Page, r.Count, at + int64_t(sizeof r)});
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
    std::unordered_set<int64_t> held;
    for (const TFound& r : found)
      if (r.File == f) held.insert(r.Page);
    for (int64_t page = now / kJournalPage; page * kJournalPage < h.Size[f]; ++page)
      if (held.count(page) == 0) return TRollBack::Refused;
  }
  for (int f = 0; f < 3; ++f)
    if (files[f].Size() != h.Size[f] && !files[f].SetSize(h.Size[f])) return TRollBack::Failed;
  for (const TFound& r : found) {
    if (j.ReadAt(r.At, buf.data(), r.Count) != int64_t(r.Count)) return TRollBack::Failed;
    if (!files[r.File].WriteAt(r.Page * kJournalPage, buf.data(), r.Count)) return TRollBack::Failed;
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
