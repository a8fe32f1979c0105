// The writing side of the map object: record fields, attribute lines and
// metrics of the current object, adding, deleting and restoring records,
// the header, new maps, saving, and the two bulk writers; with the
// unit-level routines around them.
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <utility>

#include "landscribe/kernel/RefusalText.h"
#include "landscribe/mapstore/AttribLine.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/MapLock.h"
#include "landscribe/mapstore/NewMapBuild.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/clock.h"
#include "platform/sys/codepage.h"
#include "platform/sys/file.h"
#include "platform/sys/filesteps.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/sys/stream.h"
#include "platform/sys/systemfile.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

constexpr int32_t kStreamViewMB = 1;
// A bulk buffer is written out once it holds more than this.
constexpr int32_t kMemFlushBytes = 10000000;
// Height points go out in batches of this many records.
constexpr int32_t kHeightBatch = 100000;
// Metric offsets stay below 2^31.
constexpr int64_t kMaxMetricFile = INT32_MAX;

uint16_t ToWord(double v) {
  double r = std::nearbyint(v);
  return uint16_t(std::clamp(r, 0.0, 65535.0));
}

char LocChar(int32_t Loc) { return std::to_string(Loc)[0]; }

// The localisation of an object of several parts.
char MultiLoc(char l) {
  switch (l) {
    case '2': return '8';
    case '3': return '9';
    case '4': return '7';
    default: return l;
  }
}

[[nodiscard]] bool IsMulti(char l) { return l == '7' || l == '8' || l == '9'; }

// Where an attribute begins and ends in a line: its name followed by ':' at
// the start of the line or right after a slash; it runs to the first slash
// after it, inclusive, or to the end of the line.
[[nodiscard]] bool FindAttrExtent(const std::string& Line, const std::string& Name, bool IgnoreCase, size_t& Begin,
                                  size_t& End) {
  auto same = [&](size_t at) {
    if (Line.size() - at < Name.size() + 1 || Line[at + Name.size()] != ':') return false;
    for (size_t i = 0; i < Name.size(); ++i) {
      char a = Line[at + i], b = Name[i];
      if (a != b && (!IgnoreCase || sys::UpperCp1251(a) != sys::UpperCp1251(b))) return false;
    }
    return true;
  };
  size_t at = 0;
  for (;;) {
    if (same(at)) {
      Begin = at;
      size_t s = Line.find('/', at + Name.size() + 1);
      End = s == std::string::npos ? Line.size() : s + 1;
      return true;
    }
    size_t s = Line.find('/', at);
    if (s == std::string::npos) return false;
    at = s + 1;
  }
}

// The length of the folder part of a path, its separator included.
size_t FolderPrefixLength(const std::string& Path) {
  size_t cut = Path.find_last_of("/\\");
  if (cut == std::string::npos && Path.size() >= 2 && Path[1] == ':') cut = 1;
  return cut == std::string::npos ? 0 : cut + 1;
}

// The temporary beside a map file that a replacement fills first.
std::string ReplaceTemp(const std::string& Target) { return Target + ".sav~"; }
// Present while the temporaries of a set are whole and being renamed over
// the map's files: the replacement has passed the point of no return.
std::string ReplaceMark(const std::string& TargetSF) { return TargetSF + ".swap~"; }
// A new map built under its work name (NewMapTempName) marks its own way:
// its ".sf" takes this name when the build is whole, and the name is the
// mark (the build's ".mf" and ".hf" keep their work names until each is
// put in place, the ".sf" last). One rename, where a mark of its own would
// be a file made, written and removed at every map a command makes.
std::string BuiltMark(const std::string& TargetSF) { return TargetSF + ".built~"; }

void Step(int32_t N) {
  if (MapReplaceHook) MapReplaceHook(N);
}

// Where a replacement's files are: the three targets (as the folder spells
// them, else as given), their temporaries and the mark, as system paths.
// The temporaries and the mark are named after the targets as the folder
// spells them, so that they are found by their own look as spelled: the
// folder is listed only when a target is not there as spelled (a new map's
// free names), and that one listing finds the others under any spelling.
struct TReplacePaths {
  std::string Dir;  // the folder's system path, ending in '/'
  std::string Target[3], Temp[3], Mark;
  bool TargetThere[3] = {false, false, false};
  bool TempThere[3] = {false, false, false};
  bool MarkThere = false;
  // A build's ".sf" under BuiltMark, and the build's ".mf" and ".hf" under
  // their work names (Work[0] unused), looked for where the other
  // temporaries are.
  std::string Built, Work[3];
  bool BuiltThere = false;
  bool WorkThere[3] = {false, false, false};
  // A mark or a temporary: a replacement cut short.
  bool Leftovers = false;
  // Something other than a file (a folder, say) where the mark or a
  // temporary goes: the set goes the whole way, which refuses it.
  bool Blocked = false;
};

// Temps false: the temporaries are not looked for (a set that is there and
// has no mark needs nothing of them: a replacement through them fills them
// anew, and one without them never meets them).
TReplacePaths FindReplacePaths(const TMapFileNames& To, bool Temps) {
  const std::string* dst[3] = {&To.SF, &To.MF, &To.HF};
  const size_t from = FolderPrefixLength(To.SF);
  std::vector<std::string> names;
  for (const std::string* d : dst) names.push_back(d->substr(from));
  if (Temps)
    for (const std::string* d : dst) names.push_back(ReplaceTemp(*d).substr(from));
  const size_t mark = names.size();
  names.push_back(ReplaceMark(To.SF).substr(from));
  names.push_back(BuiltMark(To.SF).substr(from));
  const TMapFileNames work = MapFileNames(NewMapTempName(To.SF));
  if (Temps) {
    names.push_back(work.MF.substr(from));
    names.push_back(work.HF.substr(from));
  }
  const sys::FilesInDir f = sys::FindFilesIn(To.SF.substr(0, from), names, 3);
  TReplacePaths p;
  p.Dir = f.Dir;
  // A name not found takes the spelling of its target as found, else its own.
  const auto path = [&](size_t i, const char* suffix, size_t target) {
    if (!f.Found[i].empty()) return f.Dir + f.Found[i];
    if (!f.Found[target].empty()) return f.Dir + f.Found[target] + suffix;
    return f.Dir + sys::Cp1251ToUtf8(names[i]);
  };
  // Something there under a name as spelled that is not a file, or one
  // under the spelling taken from its target.
  const auto taken = [&](size_t i, const std::string& q) {
    if (q == f.Dir + sys::Cp1251ToUtf8(names[i])) return bool(f.Taken[i]);
    std::error_code ec;
    return std::filesystem::symlink_status(q, ec).type() != std::filesystem::file_type::not_found;
  };
  for (size_t i = 0; i < 3; ++i) {
    p.Target[i] = path(i, "", i);
    p.TargetThere[i] = !f.Found[i].empty();
    p.Temp[i] = Temps ? path(3 + i, ".sav~", i) : p.Target[i] + ".sav~";
    p.TempThere[i] = Temps && !f.Found[3 + i].empty();
    p.Blocked = p.Blocked || (Temps && taken(3 + i, p.Temp[i]));
  }
  p.Mark = path(mark, ".swap~", 0);
  p.MarkThere = !f.Found[mark].empty();
  p.Blocked = p.Blocked || taken(mark, p.Mark);
  p.Built = path(mark + 1, ".built~", 0);
  p.BuiltThere = !f.Found[mark + 1].empty();
  p.Blocked = p.Blocked || taken(mark + 1, p.Built);
  for (size_t i = 1; Temps && i < 3; ++i) {
    p.Work[i] = path(mark + 1 + i, "", mark + 1 + i);
    p.WorkThere[i] = !f.Found[mark + 1 + i].empty();
  }
  p.Leftovers = p.MarkThere || p.BuiltThere || p.TempThere[0] || p.TempThere[1] || p.TempThere[2];
  return p;
}

// A mark may name the files that are to be renamed over the targets, one
// name (of the targets' folder) a line, in the order .sf, .mf, .hf: the
// sources of a move beside the targets, which then need no temporaries. An
// empty mark stands for the temporaries.
std::string MarkText(const std::string Names[3]) {
  std::string text;
  for (int i = 0; i < 3; ++i) text += Names[i] + "\n";
  return text;
}

// The names a mark's text gives; false for a text cut short (a mark whose
// writing was stopped: the replacement never passed it) or not of names.
[[nodiscard]] bool MarkNames(const std::string& Text, std::string Names[3]) {
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t end = Text.find('\n', at);
    if (end == std::string::npos || end == at) return false;
    Names[i] = Text.substr(at, end - at);
    if (Names[i].find('/') != std::string::npos || Names[i] == "." || Names[i] == "..") return false;
    at = end + 1;
  }
  return at == Text.size();
}

// Settles the replacement found at P that a killed process left: with the
// mark the files it stands for are renamed over the targets (finishing it),
// without it the temporaries are deleted (the targets were never touched).
// A build's ".sf" under its mark: the build's files still under their work
// names go in place, the ".sf" last.
[[nodiscard]] bool SettleLeftovers(const TReplacePaths& P) {
  bool built = true;
  if (P.BuiltThere) {
    for (int i = 1; i < 3; ++i)
      if (P.WorkThere[i]) built = sys::MoveSystemFile(P.Work[i], P.Target[i], true) && built;
    built = built && sys::MoveSystemFile(P.Built, P.Target[0], true);
  }
  if (!P.MarkThere) {
    for (int i = 0; i < 3; ++i)
      if (P.TempThere[i]) (void)sys::DeleteSystemFile(P.Temp[i]);  // leftovers only
    return built;
  }
  std::string text;
  {
    sys::File mark;
    const int64_t size = mark.OpenSystemPath(P.Mark, sys::File::kRead) ? mark.Size() : -1;
    if (size < 0 || size > 4096) return false;  // no mark of ours is longer
    text.resize(size_t(size));
    if (mark.ReadAt(0, text.data(), text.size()) != size) return false;
  }
  std::string named[3];
  const bool byName = !text.empty();
  if (byName && !MarkNames(text, named)) {
    // A mark whose names were never all written: no rename had begun.
    for (int i = 0; i < 3; ++i)
      if (P.TempThere[i]) (void)sys::DeleteSystemFile(P.Temp[i]);  // leftovers only
    return sys::DeleteSystemFile(P.Mark) && built;
  }
  bool ok = true;
  for (int i = 0; i < 3; ++i) {
    const std::string from = byName ? P.Dir + named[i] : P.Temp[i];
    struct stat st;
    if ((byName ? ::lstat(from.c_str(), &st) == 0 : P.TempThere[i]))
      ok = sys::MoveSystemFile(from, P.Target[i], true) && ok;
  }
  return ok && sys::DeleteSystemFile(P.Mark) && built;
}

// The paths of a replacement into To, once an earlier one cut short there
// is settled; false when it cannot be.
[[nodiscard]] bool SettledReplacePaths(const TMapFileNames& To, TReplacePaths& P) {
  P = FindReplacePaths(To, false);
  // A set that is there with no mark beside it: nothing is cut short that
  // the replacement would meet.
  if (!P.MarkThere && !P.BuiltThere && (P.TargetThere[0] || P.TargetThere[1] || P.TargetThere[2])) return true;
  P = FindReplacePaths(To, true);
  if (!P.Leftovers) return true;
  if (!SettleLeftovers(P)) return false;
  P = FindReplacePaths(To, true);
  return !P.Leftovers;
}

// Source From onto the system path To: renamed when Move (Copied false),
// else, or where it cannot be, copied (Copied true); copied from Held, the
// source's file as this process holds it open, when given.
[[nodiscard]] bool PutFile(const std::string& From, const std::string& To, bool Move, bool Replace, bool& Copied,
                           const sys::File* Held = nullptr) {
  if (Held != nullptr) {
    Copied = true;
    return sys::CopyOpenFile(*Held, To, !Replace);
  }
  const std::string s = sys::ToSystemPath(From);
  Copied = false;
  if (Move && sys::MoveSystemFile(s, To, Replace)) return true;
  Copied = true;
  return sys::CopySystemFile(s, To, !Replace);
}

// The first half of ReplaceFileSet: each source into a temporary beside its
// target (copied, or moved when Move), then the mark. False, the
// temporaries and the mark removed and the target set as it was, when a
// step fails. Copied[i]: source i was copied, not moved. Held: the
// sources as this process holds them open, copied from there.
[[nodiscard]] bool PrepareFileSet(const TMapFileNames& From, const TReplacePaths& P, bool Move, bool Copied[3],
                                  const sys::File* const* Held = nullptr) {
  const std::string* src[3] = {&From.SF, &From.MF, &From.HF};
  bool ok = true;
  int tried = 0;
  for (int i = 0; i < 3 && ok; ++i) {
    ok = PutFile(*src[i], P.Temp[i], Move, true, Copied[i], Held != nullptr ? Held[i] : nullptr);
    tried = i + 1;
    Step(1 + i);
  }
  if (ok) {
    sys::File mark;
    ok = mark.OpenSystemPath(P.Mark, sys::File::kCreate);
  }
  Step(4);
  if (!ok) {
    for (int i = 0; i < tried; ++i) (void)sys::DeleteSystemFile(P.Temp[i]);  // failed either way
    (void)sys::DeleteSystemFile(P.Mark);                                       // failed either way
  }
  return ok;
}

// Sources that went by copy where a move was asked for: the move is whole
// only once they are gone.
void DropCopiedSources(const TMapFileNames& From, bool Move, const bool Copied[3]) {
  const std::string* src[3] = {&From.SF, &From.MF, &From.HF};
  for (int i = 0; i < 3; ++i)
    if (Move && Copied[i]) (void)sys::DeleteFile(*src[i]);  // best effort: the target set is whole
}

// The system paths of a move's sources when all three are files of the
// targets' folder, so that each can be renamed over its target with no
// temporary; false when one is not.
// Made: the sources are the files a build has just written and closed
// there, which need no look.
[[nodiscard]] bool SourcesBeside(const TMapFileNames& From, const TMapFileNames& To, const TReplacePaths& P,
                                 std::string Names[3], bool Made) {
  const std::string* src[3] = {&From.SF, &From.MF, &From.HF};
  const std::string folder = To.SF.substr(0, FolderPrefixLength(To.SF));
  for (int i = 0; i < 3; ++i) {
    const size_t cut = FolderPrefixLength(*src[i]);
    if (src[i]->compare(0, cut, folder) != 0 || cut != folder.size()) return false;
    Names[i] = sys::Cp1251ToUtf8(src[i]->substr(cut));
    struct stat st;
    if (!Made && (::lstat((P.Dir + Names[i]).c_str(), &st) != 0 || !S_ISREG(st.st_mode))) return false;
  }
  return true;
}

// Puts the three files of a set in place of another's. When no file of the
// target's names is there under any spelling (and nothing stands in the way
// of the temporaries and the mark), nothing is replaced: each
// file goes straight to its name (copied, or moved when Move), the ".sf",
// by which the map is found, last, so that the map appears only whole; a
// failure takes back the ones put. Otherwise in three steps: each source
// into a temporary beside its target, then a mark, then each temporary
// renamed over its target, and the mark removed; a move whose sources are
// beside the targets (a new map built under its work name) takes them as
// the temporaries, named in the mark. A failure before the mark
// (a full disk) leaves the target set as it was; once the mark stands,
// FinishMapReplace completes an interrupted replacement, so that the set is
// never a mixture of the old and the new.
// Built: the sources are a new map's files that a build has just written
// under the work name of To (MoveBuiltMap), whose ".sf" marks the
// replacement by taking BuiltMark's name. Held: the sources as this process
// holds them open (a copy, not a move), copied from there whether or not a
// name still leads to them. NameLock: To's lock, which the caller holds.
[[nodiscard]] bool ReplaceFileSet(const TMapFileNames& From, const TMapFileNames& To, bool Move = false,
                                  bool* OtherSpelling = nullptr, bool Built = false,
                                  const sys::File* const* Held = nullptr, const sys::FileLock* NameLock = nullptr) {
  // The target's lock (this program's already when it saves its own map):
  // a map another program has open is not replaced under it. The lock
  // file stands before the first temporary is made, so that the open
  // after a kill finds what the kill left; and the lock goes with each new
  // ".sf" before it takes the name.
  sys::FileLock lock;
  if (!TakeMapLockHeld(lock, NameLock, To.SF) || !MarkMapLock(lock, To.SF, false)) return false;
  TReplacePaths p;
  if (!SettledReplacePaths(To, p)) return false;
  if (OtherSpelling != nullptr) {
    const std::string* dst[3] = {&To.SF, &To.MF, &To.HF};
    const size_t from = FolderPrefixLength(To.SF);
    *OtherSpelling = false;
    for (int i = 0; i < 3; ++i)
      *OtherSpelling = *OtherSpelling || (p.TargetThere[i] && p.Target[i] != p.Dir + sys::Cp1251ToUtf8(dst[i]->substr(from)));
  }
  // A map of the name there under another spelling (the name's lock was
  // taken as spelled, by its lock file) is locked where it is: one that
  // another program has open is not replaced.
  sys::FileLock found;
  if (p.TargetThere[0] && p.Target[0] != p.Dir + sys::Cp1251ToUtf8(To.SF.substr(FolderPrefixLength(To.SF))) &&
      !TakeMapLock(found, sys::FromSystemPath(p.Target[0])))
    return false;
  bool copied[3] = {false, false, false};
  if (!p.TargetThere[0] && !p.TargetThere[1] && !p.TargetThere[2] && !p.Blocked) {
    const std::string* src[3] = {&From.SF, &From.MF, &From.HF};
    for (int i = 2; i >= 0; --i) {
      if (i == 0 && Move) MapLockFollows(lock, To.SF, sys::ToSystemPath(*src[0]));
      if (PutFile(*src[i], p.Target[i], Move, false, copied[i], Held != nullptr ? Held[i] : nullptr)) continue;
      // The names were free: what was put of the set is nobody's.
      for (int k = 2; k > i; --k) (void)sys::DeleteSystemFile(p.Target[k]);  // failed either way
      return false;
    }
    if (copied[0]) MapLockFollows(lock, To.SF, p.Target[0]);
    DropCopiedSources(From, Move, copied);
    return true;
  }
  std::string beside[3];
  const bool byName = Move && !p.Blocked && SourcesBeside(From, To, p, beside, Built);
  // The build's own files under the work name of To, where a settling
  // looks for them: its ".sf" is the mark.
  const TMapFileNames work = MapFileNames(NewMapTempName(To.SF));
  const bool built = byName && Built && From.SF == work.SF && From.MF == work.MF && From.HF == work.HF;
  // A journal of a command killed on the files replaced could only put back
  // files that are no more: it goes with them once the mark stands (past it
  // they go whatever happens). One of other files is left to the next open,
  // which tells it.
  // None where the name's lock, held since, found no lock file (see
  // NewMapNamed).
  const TOldJournal journal =
      NameLock != nullptr && NameLock->NothingLeft() ? TOldJournal() : LookAtOldJournal(p.Target[0]);
  bool ok = true;
  if (built) {
    // The build is whole: its ".sf" under the mark's name is the point of
    // no return, and the next open finishes what a kill leaves from here.
    ok = sys::MoveSystemFile(p.Dir + beside[0], p.Built, false);
    Step(4);
    if (!ok) return false;  // nothing was renamed
  } else if (byName) {
    sys::File mark;
    const std::string text = MarkText(beside);
    ok = mark.OpenSystemPath(p.Mark, sys::File::kCreate) && mark.WriteAt(0, text.data(), text.size());
    mark.Close();
    Step(4);
    if (!ok) {
      (void)sys::DeleteSystemFile(p.Mark);  // failed either way: nothing was renamed
      return false;
    }
  } else if (!PrepareFileSet(From, p, Move, copied, Held)) {
    return false;
  }
  // One that cannot be deleted is refused at the next open, and told there.
  if (journal.Theirs) (void)sys::DeleteSystemFile(journal.Path);
  MapLockFollows(lock, To.SF, built ? p.Built : byName ? p.Dir + beside[0] : p.Temp[0]);
  for (int k = 0; k < 3 && ok; ++k) {
    // A build puts its ".sf" in place last: until then its mark stands.
    const int i = built ? (k + 1) % 3 : k;
    if (byName) {
      // The target goes first and the source takes a free name: a rename
      // over a file that is there would have the file system write the
      // source out at once (as it does to keep a file replaced by rename
      // whole across a power cut), which costs a new map far more than the
      // rest of its making. Past the mark the new set is whole; should the
      // rename fail, the open that settles the mark puts it in place.
      (void)sys::DeleteSystemFile(p.Target[i]);  // the rename below tells whether it is in place
      ok = sys::MoveSystemFile(built && i == 0 ? p.Built : p.Dir + beside[i], p.Target[i], false);
    } else {
      ok = sys::MoveSystemFile(p.Temp[i], p.Target[i], true);
    }
    Step(5 + k);
  }
  // Past the mark the new set is whole and the replacement goes forward:
  // a rename that failed is tried again at once, as the next open would
  // try it, so that a passing refusal leaves no mixture of the two sets.
  // One that fails again leaves the mark, and the next open finishes it.
  ok = ok ? built || sys::DeleteSystemFile(p.Mark) : FinishMapReplace(To.SF);
  if (!ok) MapLockFollows(lock, To.SF, p.Target[0]);
  if (ok) DropCopiedSources(From, Move, copied);
  return ok;
}

// The points of all parts together; -1 when a part has none or the total
// would not fit a metric record of 3D points.
int32_t PointTotal(const int32_t* ArrCount, int32_t CountPoly) {
  int64_t sum = 0;
  for (int32_t i = 0; i < CountPoly; ++i) {
    if (ArrCount[i] < 1) return -1;
    sum += ArrCount[i];
  }
  return sum > INT32_MAX / 24 ? -1 : int32_t(sum);
}

}  // namespace

namespace {

// The general format through the C library: "%.15G" with the exponent's
// sign "+" and its leading zeros dropped.
std::string GeneralFloatTextSlow(double v) {
  std::string s = sys::FormatC("%.15G", v);
  size_t e = s.find('E');
  if (e == std::string::npos) return s;
  std::string mant = s.substr(0, e), exp = s.substr(e + 1);
  bool neg = !exp.empty() && exp[0] == '-';
  if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.erase(0, 1);
  exp.erase(0, std::min(exp.find_first_not_of('0'), exp.size() - 1));
  return mant + "E" + (neg ? "-" : "") + exp;
}

}  // namespace

char* GeneralFloatChars(double v, char* Out) {
  if (v == 0) {
    if (std::signbit(v)) *Out++ = '-';
    *Out++ = '0';
    return Out;
  }
  // A value of at most four decimals (heights, their means): when m / 10^d
  // gives v back, the decimal m * 10^-d of at most 15 digits is the double
  // nearest to it, and so v's text (by the argument below).
  if (std::fabs(v) < 1e11 && std::fabs(v) >= 1e-4) {
    static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
    for (int d = 0; d < 5; ++d) {
      const double m = std::nearbyint(v * kScale[d]);
      if (m / kScale[d] != v) continue;
      char digits[24];
      char* e = std::to_chars(digits, digits + sizeof digits, int64_t(std::fabs(m))).ptr;
      int n = int(e - digits);
      if (v < 0) *Out++ = '-';
      if (n <= d) {
        *Out++ = '0';
        *Out++ = '.';
        for (int i = n; i < d; ++i) *Out++ = '0';
        std::memcpy(Out, digits, size_t(n));
        return Out + n;
      }
      std::memcpy(Out, digits, size_t(n - d));
      Out += n - d;
      if (d > 0) {
        *Out++ = '.';
        std::memcpy(Out, digits + n - d, size_t(d));
        Out += d;
      }
      return Out;
    }
  }
  // The shortest digits that read back as v: when there are at most 15 of
  // them they are also v rounded to 15 digits (a normal v lies within half
  // a unit of its last bit of them, far less than half a unit of the 15th
  // digit), so only their layout is left to do.
  char b[40];
  const bool normal = v == 0 || (std::isfinite(v) && std::fabs(v) >= DBL_MIN);
  const std::to_chars_result r =
      normal ? std::to_chars(b, b + sizeof b, v, std::chars_format::scientific) : std::to_chars_result{};
  if (r.ec == std::errc() && r.ptr != nullptr) {
    const char* p = b;
    const bool neg = *p == '-';
    if (neg) ++p;
    char d[24];
    int nd = 0;
    const char* e = std::find(p, static_cast<const char*>(r.ptr), 'e');
    for (const char* q = p; q < e && nd < 24; ++q)
      if (*q != '.') d[nd++] = *q;
    if (nd <= 15 && e < r.ptr) {
      int exp = 0;
      const char* q = e + 1;
      const bool eneg = *q == '-';
      if (*q == '-' || *q == '+') ++q;
      for (; q < r.ptr; ++q) exp = exp * 10 + (*q - '0');
      if (eneg) exp = -exp;
      while (nd > 1 && d[nd - 1] == '0') --nd;
      char* o = Out;
      if (neg) *o++ = '-';
      if (exp < -4 || exp >= 15) {
        *o++ = d[0];
        if (nd > 1) {
          *o++ = '.';
          for (int i = 1; i < nd; ++i) *o++ = d[i];
        }
        *o++ = 'E';
        if (exp < 0) *o++ = '-';
        return std::to_chars(o, o + 8, exp < 0 ? -exp : exp).ptr;
      }
      if (exp >= 0) {
        for (int i = 0; i <= exp; ++i) *o++ = i < nd ? d[i] : '0';
        if (nd > exp + 1) {
          *o++ = '.';
          for (int i = exp + 1; i < nd; ++i) *o++ = d[i];
        }
        return o;
      }
      *o++ = '0';
      *o++ = '.';
      for (int i = 0; i < -exp - 1; ++i) *o++ = '0';
      for (int i = 0; i < nd; ++i) *o++ = d[i];
      return o;
    }
  }
  const std::string s = GeneralFloatTextSlow(v);
  std::memcpy(Out, s.data(), s.size());
  return Out + s.size();
}

std::string GeneralFloatText(double v) {
  char b[kGeneralFloatChars];
  return std::string(b, GeneralFloatChars(v, b));
}

int32_t SinglePartLoc(int32_t Loc) {
  switch (Loc) {
    case 9: return 3;
    case 8: return 2;
    case 7: return 4;
    case 6: return 1;
    default: return Loc;
  }
}

int32_t MultiPartLoc(int32_t Loc) {
  switch (Loc) {
    case 3: return 9;
    case 2: return 8;
    case 4: return 7;
    default: return Loc;
  }
}

// ---------------------------------------------------------------------------
// Plain writes

// Writes inside a file go past the stream, as reads do (no view is mapped
// for them); writes that extend a file go through the stream, which keeps its
// size.
bool TSFFile::WriteAt(int File, int64_t Pos, const void* Buf, int32_t Count, bool Kept, const void* Old) {
  const uint64_t refusals = sys::LastRefusalNumber();
  // A map whose file another program has cut short takes no write: it would
  // land past the cut, with zeros up to it, and be told as done. Nor does
  // one whose put back failed: its journal puts it back at the next open.
  const bool ok =
      fPutBackFailure.empty() && !WriteMeetsCut(File, Pos, Buf, Count) && WriteAtImpl(File, Pos, Buf, Count, Kept, Old);
  // A kept map remembers that a write failed, whoever asked for it, and
  // which file refused the first one and why.
  if (!ok) {
    if (!fKeep.WriteFailed) fKeep.Refusal = sys::RefusalSince(refusals);
    fKeep.WriteFailed = true;
    // Part of it may have gone into the header.
    if (File == kSF && Pos < int64_t(sizeof(BaseSFType))) fHdrKnown = false;
  }
  return ok;
}

std::string TSFFile::KeptWriteRefusal() const { return KeptWriteFailed() ? RefusalText(fKeep.Refusal) : std::string(); }

bool TSFFile::WriteAtImpl(int File, int64_t Pos, const void* Buf, int32_t Count, bool Kept, const void* Old) {
  TMappedStream64& S = Stream(File);
  // Even a write that fails may have changed some bytes.
  Edited();
  fWroteSinceLook |= uint8_t(1u << File);
  if (Pos < 0) return false;
  if (Count == 0) {
    S.SetPosition(Pos);
    return true;
  }
  if (fDefer && Pos + Count <= S.Size() && DeferWrite(File, Pos, Buf, Count)) {
    // Kept back, its bytes journalled as the page took them: a write all
    // the same, whose records may wait in memory with it.
    CheckGuardedWrite(File, Pos, Pos + Count, TWrite::Deferred);
    S.SetPosition(Pos + Count);
    PatchReadAhead(File, Pos, Buf, Count);
    return true;
  }
  // A write whose old bytes could not be kept is not made, here or past
  // the pages, nor is any after it (Unrecorded): the command has failed.
  if (fKeep.On && fKeep.Unrecorded) return false;
  // A write over kept pages that could not be kept, or one that reaches
  // past the end from inside the file, goes after what was kept; a write
  // past the end meets no kept byte.
  if (Pos < S.Size() && !fDeferred[File].empty() && !FlushDeferred()) return false;
  // A kept map keeps the bytes a write replaces before they go (a deferred
  // page's were kept as the page took them), and the records waiting in
  // memory reach the journal before the bytes reach the file.
#ifdef LS_CHECK_GUARDED_WRITES
  const bool keepFirst = !std::exchange(WriteBeforeItsRecordOnce, false);
#else
  constexpr bool keepFirst = true;
#endif
  if (Old != nullptr) CheckOldBytes(File, Pos, Old, Count);
  if (fKeep.On && !Kept && keepFirst && !KeepOriginal(File, Pos, Count, static_cast<const uint8_t*>(Old))) return false;
  if (keepFirst && !FlushJournal()) return false;
  CheckGuardedWrite(File, Pos, Pos + Count, Kept ? TWrite::Pages : TWrite::Plain, Buf);
  fUnlooked[File] += Count;
  bool ok = false, appended = false;
  if (AppendsAtEnd(File, Pos)) {
    // At the file's real end (see CutFile), tried once, as any write that
    // extends a file; where the system refuses the append flag, the size
    // is looked at first and the write made at its place.
    const uint8_t* b = static_cast<const uint8_t*>(Buf);
    const sys::File::AppendResult r = S.AppendAtEnd(b, Count);
    appended = r != sys::File::AppendResult::NoFlag;
    if (appended) {
      fAppendedUnlooked |= uint8_t(1u << File);
      ok = r == sys::File::AppendResult::Done;
      fLastByte[File] = ok ? b[Count - 1] : -1;
    } else if (LookAtSizes(uint8_t(1u << File))) {
      S.SetPosition(Pos + Count);
      return false;
    }
  }
  // A write that reaches the end of a file appended to unlooked leaves out
  // its last byte where the file holds it already (WriteEnd), so that it
  // ends inside the file and leaves that byte as it was; one that would
  // reach the end all the same looks first.
  const int64_t end = appended ? Pos + Count : WriteEnd(File, Pos, Buf, Count);
  if (!appended && (fAppendedUnlooked >> File & 1) != 0 && end >= S.Size() && LookAtSizes(uint8_t(1u << File))) {
    S.SetPosition(Pos + Count);
    return false;
  }
  if (!appended && Pos + Count <= S.Size()) {
    sys::File* f = PlainFile(File);
    ok = f && (end == Pos || f->WriteAt(Pos, Buf, size_t(end - Pos)));
    if (ok) S.SetPosition(Pos + Count);
  }
  // A write that extends the file, or one the file refused (tried once more),
  // goes through the stream; it too writes through the file, never through
  // its view, so that a block the file system cannot give (a full disk, a
  // file made immutable) is a refused write, not the end of the process.
  if (!appended && !ok) {
    S.SetPosition(Pos);
    const int32_t n = int32_t(end - Pos);
    ok = S.Write(Buf, n) == n;
    S.SetPosition(Pos + Count);
  }
  if (ok) {
    PatchReadAhead(File, Pos, Buf, Count);
    StampJournal();
  } else {
    DropReadAhead();
    // The stream stands after the bytes, written or not, as after a write:
    // a walk over the records that rewrites the current one goes on to the
    // next instead of reading the refused one again and again.
    S.SetPosition(Pos + Count);
  }
  return ok;
}

void TSFFile::CutBack(int File, int64_t Size) {
  if (!fPutBackFailure.empty()) return;
  TMappedStream64& S = Stream(File);
  Edited();
  fWroteSinceLook |= uint8_t(1u << File);
  if (S.Size() <= Size) return;
  // A file appended to at its real end is looked at first: a cut to a
  // length where the file no longer reaches would give it its length back.
  const uint8_t bit = uint8_t(1u << File);
  if ((fAppendedUnlooked & bit) != 0 && LookAtSizes(bit)) return;
  // A kept map keeps the bytes a cut removes; a file whose bytes could not
  // be kept is left longer (its size says where it ends).
  if (fKeep.On && Size < fKeep.Size[File] && !KeepOriginal(File, Size, fKeep.Size[File] - Size)) return;
  if (!FlushJournal()) return;
  CheckGuardedWrite(File, Size, S.Size(), TWrite::Cut);
  DropReadAhead();
  for (auto it = fDeferred[File].begin(); it != fDeferred[File].end();) {
    const int64_t start = it->first * kDeferPage;
    if (start >= Size) {
      it = fDeferred[File].erase(it);
    } else {
      it->second.Valid = std::min(it->second.Valid, Size - start);
      ++it;
    }
  }
  try {
    S.SetSize(Size);
  } catch (const sys::EStreamError&) {
  }
  // The file itself ends there now, not when the stream is closed: the next
  // append at its end goes there. A file left longer (the cut refused) is
  // found by the look after such an append as one of another length, and
  // nothing is written past it unseen.
  if (sys::File* f = PlainFile(File); f != nullptr)
    (void)f->SetSize(Size);  // refused: the look at the command's end finds the length other than the map's
  fLastByte[File] = -1;
  StampJournal();
}

void TSFFile::BeginDeferredWrites(int64_t MaxBytes) {
  fDefer = HaveMap();
  fDeferLimit = std::max(MaxBytes, kDeferPage);
}

bool TSFFile::EndDeferredWrites() {
  fDefer = false;
  return FlushDeferred();
}

bool TSFFile::DeferWrite(int File, int64_t Pos, const void* Buf, int32_t Count) {
  const int64_t size = Stream(File).Size();
  const uint8_t* from = static_cast<const uint8_t*>(Buf);
  for (int64_t at = Pos, end = Pos + Count; at < end;) {
    const int64_t page = at / kDeferPage, start = page * kDeferPage;
    // At the limit, what is kept goes out before another page is taken.
    if (DeferredBytes() + kDeferPage > fDeferLimit && fDeferred[File].find(page) == fDeferred[File].end() &&
        !FlushDeferred())
      return false;
    TDeferPage& p = fDeferred[File][page];
    if (p.Data == nullptr) {
      if (fDeferBlocks.empty() || fDeferUsed + kDeferPage > fDeferBlocks.back().Cap) {
        TakeBlock(fDeferBlocks.emplace_back(), kIoBlockSize);
        fDeferUsed = 0;
      }
      p.Data = fDeferBlocks.back().Data.get() + fDeferUsed;
      fDeferUsed += kDeferPage;
    }
    // The rest of the page as the file holds it now (a pass has just read
    // most pages it rewrites into the read-ahead block).
    const int64_t avail = std::min(kDeferPage, size - start);
    const bool fresh = p.Valid == 0;
    if (p.Valid < avail) {
      if (!ReadNow(File, start + p.Valid, p.Data + p.Valid, avail - p.Valid)) return false;
      p.Valid = avail;
    }
    const int64_t n = std::min(end, start + kDeferPage) - at;
    // A kept map keeps the bytes this write replaces, from the page as it
    // holds them: a pass that rewrites some objects of every page keeps
    // those objects' bytes, not whole pages, and its records go out with
    // the pages. A page just taken for a write refused so is given up.
    if (fKeep.On && !KeepOriginal(File, at, n, p.Data + (at - start))) {
      if (fresh) fDeferred[File].erase(page);
      return false;
    }
    std::memcpy(p.Data + (at - start), from + (at - Pos), size_t(n));
    at += n;
  }
  return true;
}

bool TSFFile::AppendMetricRecord(int64_t P) {
  if (!fDefer) return WriteAt(kMF, P, fWriteBuf.data(), int32_t(fWriteBuf.size()));
  // At the limit, what is kept goes out first; P, the end of ".mf" with the
  // kept records, stays where it is.
  if (DeferredBytes() + int64_t(fWriteBuf.size()) > fDeferLimit && !FlushDeferred()) return false;
  const uint8_t* from = fWriteBuf.data();
  for (int64_t left = int64_t(fWriteBuf.size()); left > 0;) {
    const size_t k = size_t(fMfTail.Count / kIoBlockSize);
    const int64_t at = fMfTail.Count % kIoBlockSize;
    if (k == fMfTail.Blocks.size()) TakeBlock(fMfTail.Blocks.emplace_back(), kIoBlockSize);
    const int64_t n = std::min(left, kIoBlockSize - at);
    std::memcpy(fMfTail.Blocks[k].Data.get() + at, from, size_t(n));
    from += n;
    left -= n;
    fMfTail.Count += n;
  }
  return true;
}

bool TSFFile::FlushDeferred() {
  if (fMfTail.Count == 0 && fDeferred[kSF].empty() && fDeferred[kMF].empty() && fDeferred[kHF].empty())
    return !fHeaderHeld || FlushHeldHeader();
  bool ok = true;
  const bool defer = fDefer;
  fDefer = false;
  // A flush may come in the middle of a read: the streams stand where they
  // stood (the record stream's position is the current record).
  const int64_t pos[3] = {MSStrSF->Position(), MSStrMF->Position(), MSStrHF->Position()};
  // The metrics first, then the records that point at them.
  if (fMfTail.Count > 0) {
    const int64_t at = MSStrMF->Size(), count = fMfTail.Count;
    fMfTail.Count = 0;
    for (size_t k = 0; ok && int64_t(k) * kIoBlockSize < count; ++k) {
      const int64_t from = int64_t(k) * kIoBlockSize;
      ok = WriteAt(kMF, at + from, fMfTail.Blocks[k].Data.get(), int32_t(std::min(kIoBlockSize, count - from)));
    }
    if (!ok) CutBack(kMF, at);
  }
  for (TIoBlock& b : fMfTail.Blocks) GiveBlock(b);
  fMfTail.Blocks.clear();
  for (int f = 0; f < 3; ++f) {
    if (fDeferred[f].empty()) continue;
    std::vector<std::pair<int64_t, TDeferPage>> pages(fDeferred[f].begin(), fDeferred[f].end());
    fDeferred[f].clear();
    std::sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const int64_t size = Stream(f).Size();
    // Pages neighbouring both in the file and in memory (taken in the
    // file's order, as a pass takes them) go out in one write from where
    // they are.
    int64_t at = -1, len = 0;
    const uint8_t* from = nullptr;
    const auto out = [&] {
      if (len > 0 && !WriteAt(f, at, from, int32_t(len), true)) ok = false;
      len = 0;
    };
    for (const auto& [page, p] : pages) {
      const int64_t start = page * kDeferPage, valid = std::min(p.Valid, size - start);
      if (valid <= 0) continue;
      if (len > 0 && (at + len != start || from + len != p.Data)) out();
      if (len == 0) {
        at = start;
        from = p.Data;
      }
      len += valid;
      if (valid < kDeferPage) out();
    }
    out();
  }
  for (TIoBlock& b : fDeferBlocks) GiveBlock(b);
  fDeferBlocks.clear();
  fDeferUsed = 0;
  for (int f = 0; f < 3; ++f) Stream(f).SetPosition(pos[f]);
  fDefer = defer;
  return (!fHeaderHeld || FlushHeldHeader()) && ok;
}

bool TSFFile::FlushHeldHeader() {
  const int64_t pos = MSStrSF->Position();
  const bool hold = fHoldHeader;
  fHoldHeader = false;
  const bool ok = WriteAt(kSF, 0, &fBaseSF, sizeof(fBaseSF));
  fHoldHeader = hold;
  MSStrSF->SetPosition(pos);
  // One that failed is tried again at the next flush.
  fHeaderHeld = !ok;
  if (ok) HeaderOnDisk();
  return ok;
}

bool TSFFile::HaveCurrentRecord() const {
  return HaveMap() && fHaveRecord && MSStrSF->Position() - RecSize() >= kSizeHeadSF;
}

bool TSFFile::WriteCurrentRecord() {
  // Without a current record the place would be inside the header.
  if (!HaveCurrentRecord()) return false;
  const void* buf = FlagNewFormat ? static_cast<const void*>(&fBlockSFNew) : static_cast<const void*>(&fBlockSF);
  // Whatever was derived from the record may have changed with it.
  fLayoutKnown = false;
  if (!WriteAt(kSF, MSStrSF->Position() - RecSize(), buf, RecSize())) return false;
  FlagChanged = true;
  return true;
}

bool TSFFile::ReadRecordAt(int32_t NumbZap) {
  if (!HaveMap() || NumbZap <= 0) return false;
  int64_t pos = kSizeHeadSF + int64_t(NumbZap - 1) * RecSize();
  if (pos + RecSize() > MSStrSF->Size()) return false;
  MSStrSF->SetPosition(pos);
  return ReadRecord();
}

// ---------------------------------------------------------------------------
// Record fields

bool TSFFile::SetNumbObj(int32_t Numb) {
  if (!HaveCurrentRecord()) return false;
  (FlagNewFormat ? fBlockSFNew.No : fBlockSF.No) = Numb;
  return WriteCurrentRecord();
}

bool TSFFile::SetCode(int32_t Code) {
  if (!HaveCurrentRecord()) return false;
  CodeFromNumber(FlagNewFormat ? fBlockSFNew.Ko : fBlockSF.Ko, Code);
  return WriteCurrentRecord();
}

bool TSFFile::SetCharCode(const char* Code) {
  if (!HaveCurrentRecord()) return false;
  CodeFromText(FlagNewFormat ? fBlockSFNew.Ko : fBlockSF.Ko, Code ? Code : "");
  return WriteCurrentRecord();
}

bool TSFFile::SetLoc(int32_t Loc) {
  if (!HaveCurrentRecord()) return false;
  (FlagNewFormat ? fBlockSFNew.Loc : fBlockSF.Loc) = LocChar(Loc);
  return WriteCurrentRecord();
}

// ---------------------------------------------------------------------------
// Adding, deleting and restoring records

bool TSFFile::AddNewObject(int32_t Numb) {
  if (!HaveMap()) return false;
  int32_t no = Numb;
  if (Numb < 1) {
    if (fBaseSF.NumbMax == INT32_MAX) return false;
    no = fBaseSF.NumbMax + 1;
  }
  const int64_t pos = AppendRecordPos(MSStrSF->Size(), FlagNewFormat);
  bool ok;
  if (FlagNewFormat) {
    std::memset(&fBlockSFNew, 0, sizeof(fBlockSFNew));
    fBlockSFNew.No = no;
    ok = WriteAt(kSF, pos, &fBlockSFNew, sizeof(fBlockSFNew));
  } else {
    std::memset(&fBlockSF, 0, sizeof(fBlockSF));
    fBlockSF.No = no;
    ok = WriteAt(kSF, pos, &fBlockSF, sizeof(fBlockSF));
  }
  ForgetRecordState();
  fHaveRecord = ok;
  FlagReadHaracter = true;  // a new record has no line
  if (!ok) return false;
  // A number given by the caller above the highest one raises it, so that
  // numbers handed out later do not repeat it.
  if (no > fBaseSF.NumbMax) fBaseSF.NumbMax = no;
  ++fBaseSF.Count;
  FlagChanged = true;
  return true;
}

bool TSFFile::DelCurrObject() {
  if (!FlagLoadFromFile || !HaveCurrentRecord()) return false;
  // A record deleted already keeps its restore number and the count.
  const int32_t old = RecNo();
  if (old == 0) return false;
  if (FlagNewFormat) {
    fBlockSFNew.NoRestore = old;
    fBlockSFNew.No = 0;
  } else {
    fBlockSF.No = 0;
  }
  if (!WriteCurrentRecord()) return false;
  --fBaseSF.Count;
  return true;
}

bool TSFFile::DelNumbObject(int32_t NumbZap) {
  if (!FlagLoadFromFile || NumbZap <= 0) return false;
  if (!ReadRecordAt(NumbZap)) return false;
  return DelCurrObject();
}

bool TSFFile::RestoreNumbObject(int32_t NumbZap) {
  if (NumbZap <= 0) return false;
  if (!FlagNewFormat) return true;  // the old generation keeps no number to restore
  if (!ReadRecordAt(NumbZap)) return false;
  bool ok = true;
  if (fBlockSFNew.No == 0 && fBlockSFNew.NoRestore != 0) {
    fBlockSFNew.No = fBlockSFNew.NoRestore;
    ok = WriteCurrentRecord();
  }
  ForgetRecordState();
  return ok;
}

// ---------------------------------------------------------------------------
// Header

bool TSFFile::SetSFHdr(const BaseSFType& BaseSFUser) {
  if (!HaveMap()) return false;
  fBaseSF = BaseSFUser;
  if (fHoldHeader) {
    Edited();
    fHeaderHeld = true;
    FlagChanged = true;
    return true;
  }
  const int64_t pos = MSStrSF->Position();
  bool ok = WriteAt(kSF, 0, &fBaseSF, sizeof(fBaseSF));
  MSStrSF->SetPosition(pos);
  if (!ok) return false;
  HeaderOnDisk();
  FlagChanged = true;
  return true;
}

bool TSFFile::WriteChangedHeader() {
  if (!HaveMap() || !FlagNewFormat || fHoldHeader || !fHdrOnDisk) return true;
  const auto* now = reinterpret_cast<const uint8_t*>(&fBaseSF);
  const auto* disk = reinterpret_cast<const uint8_t*>(fHdrOnDisk.get());
  // Looked at after every command: a command that changed no count says so
  // in one comparison, and the changed bytes are found a word at a time
  // (a count near the front would otherwise be found from the back byte by
  // byte, over the whole header).
  size_t to = sizeof(fBaseSF);
  if (std::memcmp(now, disk, to) == 0) return true;
  auto word = [](const uint8_t* P) {
    uint64_t w;
    std::memcpy(&w, P, sizeof w);
    return w;
  };
  size_t from = 0;
  while (from + 8 <= to && word(now + from) == word(disk + from)) from += 8;
  while (now[from] == disk[from]) ++from;
  while (to >= from + 8 && word(now + to - 8) == word(disk + to - 8)) to -= 8;
  while (now[to - 1] == disk[to - 1]) --to;
  // Only the bytes that changed: a count and an extent, not the whole page;
  // their old bytes are the header as the file holds it, kept unread.
  const int64_t pos = MSStrSF->Position();
  const bool ok = WriteAt(kSF, int64_t(from), now + from, int32_t(to - from), false, fHdrKnown ? disk + from : nullptr);
  MSStrSF->SetPosition(pos);
  if (ok) HeaderOnDisk();
  return ok;
}

// ---------------------------------------------------------------------------
// Attribute lines

bool TSFFile::WriteAttribLine() {
  if (!HaveCurrentRecord()) return false;
  if (WriteAttribLineImpl()) return true;
  // The line in memory was not stored: the next reading takes it from the file.
  FlagReadHaracter = false;
  fLineLoaded = false;
  StrHaracter.clear();
  return false;
}

bool TSFFile::WriteAttribLineImpl() {
  // The records are packed: their fields are copied, never referenced.
  const uint16_t segH = FlagNewFormat ? fBlockSFNew.SegH : fBlockSF.SegH;
  const uint16_t ofsH = FlagNewFormat ? fBlockSFNew.OfsH : fBlockSF.OfsH;
  auto setAttrPos = [&](uint16_t seg, uint16_t ofs) {
    if (FlagNewFormat) {
      fBlockSFNew.SegH = seg;
      fBlockSFNew.OfsH = ofs;
    } else {
      fBlockSF.SegH = seg;
      fBlockSF.OfsH = ofs;
    }
  };
  FlagReadHaracter = true;
  if (StrHaracter.empty()) {
    fLineLoaded = false;
    setAttrPos(0, 0);
    return WriteCurrentRecord();
  }
  // A line whose record length does not fit its Word cannot be stored.
  if (StrHaracter.size() + sizeof(RecHead) > 65535) return false;
  const int32_t len = int32_t(StrHaracter.size());
  RecHead h{kDVDConst, uint16_t(len + sizeof(RecHead)), RecNo()};
  fWriteBuf.resize(h.CB);
  std::memcpy(fWriteBuf.data(), &h, sizeof(h));
  std::memcpy(fWriteBuf.data() + sizeof(h), StrHaracter.data(), size_t(len));

  // In place when the old record is this object's and the line fits it.
  if (segH > 0) {
    int64_t b = (FlagNewFormat && fBlockSFNew.BigFileH == kFlBigFile) ? kSizeBlockAttrBig : kSizeBlockAttrOld;
    int64_t pos = int64_t(segH - 1) * b + ofsH;
    RecHead old;
    if (ReadAt(kHF, pos, &old, sizeof(old)) && old.DVD == kDVDConst && old.No == RecNo() &&
        len <= int32_t(old.CB) - int32_t(sizeof(RecHead))) {
      if (!WriteAt(kHF, pos, fWriteBuf.data(), h.CB)) return false;
      fLineLoaded = true;
      FlagChanged = true;
      return true;
    }
  }
  // Appended at the end of ".hf": the line first, then the record that
  // points at it, so a failed write leaves the object as it was.
  const int64_t S = MSStrHF->Size();
  const int64_t b = FlagNewFormat ? kSizeBlockAttrBig : kSizeBlockAttrOld;
  if (S / b + 1 > 65535) return false;
  if (!WriteAt(kHF, S, fWriteBuf.data(), h.CB)) {
    CutBack(kHF, S);
    return false;
  }
  if (FlagNewFormat) fBlockSFNew.BigFileH = kFlBigFile;
  uint16_t seg, ofs;
  AttrPosForAppend(S, FlagNewFormat, seg, ofs);
  setAttrPos(seg, ofs);
  if (!WriteCurrentRecord()) return false;
  fLineLoaded = true;
  return true;
}

bool TSFFile::DelAllHaracter() {
  if (!HaveCurrentRecord()) return false;
  // The old line is replaced whole: it is read only so that it is not read
  // again over the new one.
  (void)LoadAttribLine();
  StrHaracter.clear();
  return WriteAttribLine();
}

bool TSFFile::DelHaracter(int32_t NumbHar) {
  if (!HaveCurrentRecord() || !LoadAttribLine() || StrHaracter.empty()) return false;
  size_t b, e;
  if (!FindAttrExtent(StrHaracter, std::to_string(NumbHar), false, b, e)) return false;
  StrHaracter.erase(b, e - b);
  return WriteAttribLine();
}

bool TSFFile::DelAttrByName(const char* AttrName) {
  if (!HaveCurrentRecord() || !LoadAttribLine() || StrHaracter.empty()) return false;
  size_t b, e;
  if (!FindAttrExtent(StrHaracter, AttrName ? AttrName : "", true, b, e)) return false;
  StrHaracter.erase(b, e - b);
  return WriteAttribLine();
}

bool TSFFile::SetHaracterByName(const char* StrHar, const char* NameHar) {
  if (!HaveCurrentRecord()) return false;
  // The other attributes stay: a line the record names but that cannot be
  // read is not replaced by this one attribute.
  const uint16_t seg = FlagNewFormat ? fBlockSFNew.SegH : fBlockSF.SegH;
  if (!LoadAttribLine() && seg != 0) return false;
  std::string name = NameHar ? NameHar : "";
  if (name.size() > 255) name.resize(255);
  const std::string value = StrHar ? StrHar : "";
  // The line is made in memory and written once: the attribute is taken out
  // (its first occurrence without regard to letter case, then one more
  // exactly as named) and set as the last attribute of the line.
  std::string& line = StrHaracter;
  size_t b, e;
  if (FindAttrExtent(line, NameHar ? NameHar : "", true, b, e)) line.erase(b, e - b);
  if (line.empty()) {
    line = name + ":" + value;
  } else if (FindAttrExtent(line, name, false, b, e) && b == 0 && e == line.size()) {
    line = name + ":" + value;
  } else {
    if (FindAttrExtent(line, name, false, b, e)) line.erase(b, e - b);
    if (!line.empty() && line.back() != '/') line += '/';
    line += name + ":" + value;
  }
  return WriteAttribLine();
}

bool TSFFile::SetHaracter(const char* StrHar, int32_t NumbHar) {
  // Names that are numbers have no letter case: the lookups of
  // SetHaracterByName find exactly what the number finds.
  return SetHaracterByName(StrHar, std::to_string(NumbHar).c_str());
}

bool TSFFile::SetAttribLine(const char* AttribLine) {
  if (AttribLine == nullptr || *AttribLine == '\0' || !HaveCurrentRecord()) return false;
  (void)LoadAttribLine();  // replaced whole: read only so that it is not read again over the new one
  StrHaracter = AttribLine;
  return WriteAttribLine();
}

// ---------------------------------------------------------------------------
// Metrics

void TSFFile::UpdateExtent(const TPointDouble* P, const TXYZ* P3, int32_t n) {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  for (int32_t i = 0; i < n; ++i) {
    double x = P ? P[i].X : P3[i].X, y = P ? P[i].Y : P3[i].Y;
    if (!FlagNewFormat) {
      x = ToWord(x);
      y = ToWord(y);
    }
    if (i == 0 || x < xmin) xmin = x;
    if (i == 0 || y < ymin) ymin = y;
    if (i == 0 || x > xmax) xmax = x;
    if (i == 0 || y > ymax) ymax = y;
  }
  if (FlagNewFormat) {
    fBlockSFNew.Xmin = xmin;
    fBlockSFNew.Ymin = ymin;
    fBlockSFNew.Xmax = xmax;
    fBlockSFNew.Ymax = ymax;
    TGabarit g = fBaseSF.GabaritList;
    bool grew = false;
    if (xmin < g.Xmin) g.Xmin = xmin, grew = true;
    if (ymin < g.Ymin) g.Ymin = ymin, grew = true;
    if (xmax > g.Xmax) g.Xmax = xmax, grew = true;
    if (ymax > g.Ymax) g.Ymax = ymax, grew = true;
    fBaseSF.GabaritList = g;
    if (grew) FlagGabChanged = true;
  } else {
    fBlockSF.Xmin = uint16_t(xmin);
    fBlockSF.Ymin = uint16_t(ymin);
    fBlockSF.Xmax = uint16_t(xmax);
    fBlockSF.Ymax = uint16_t(ymax);
    if (fBlockSF.Xmax > fBaseSF.Xmax) fBaseSF.Xmax = fBlockSF.Xmax;
    if (fBlockSF.Ymax > fBaseSF.Ymax) fBaseSF.Ymax = fBlockSF.Ymax;
  }
}

// Composes the metric record (head, points, part list) in fWriteBuf.
bool TSFFile::WriteMetricRecord(const TPointDouble* P, const TXYZ* P3, const int32_t* ArrCount, int32_t CountPoly,
                                int32_t n, bool PartList) {
  int64_t ps = FlagNewFormat ? (P3 ? 24 : 16) : 4;
  int64_t head = FlagNewFormat ? sizeof(RecHeadNew) : sizeof(RecHead);
  int64_t cb = head + ps * n;
  int64_t total = cb + (PartList ? 4 + 4 * int64_t(CountPoly) : 0);
  if (!FlagNewFormat && cb > 65535) return false;  // CB is a Word there
  if (total > kMaxMetricFile) return false;
  fWriteBuf.resize(size_t(total));
  uint8_t* w = fWriteBuf.data();
  if (FlagNewFormat) {
    RecHeadNew h{kDVDConst, int32_t(cb), fBlockSFNew.No};
    std::memcpy(w, &h, sizeof(h));
    if (P3)
      std::memcpy(w + head, P3, size_t(24 * int64_t(n)));
    else
      std::memcpy(w + head, P, size_t(16 * int64_t(n)));
  } else {
    RecHead h{kDVDConst, uint16_t(cb), fBlockSF.No};
    std::memcpy(w, &h, sizeof(h));
    for (int32_t i = 0; i < n; ++i) {
      uint16_t xy[2] = {ToWord(P[i].X), ToWord(P[i].Y)};
      std::memcpy(w + head + 4 * i, xy, 4);
    }
  }
  if (PartList) {
    std::memcpy(w + cb, &CountPoly, 4);
    std::memcpy(w + cb + 4, ArrCount, size_t(4 * int64_t(CountPoly)));
  }
  return true;
}

bool TSFFile::SetMetric(const TPointDouble* NewMetric, const int32_t* ArrCount, int32_t CountPoly) {
  if (!FlagLoadFromFile || !HaveCurrentRecord() || NewMetric == nullptr || ArrCount == nullptr || CountPoly < 1)
    return false;
  const int32_t n = PointTotal(ArrCount, CountPoly);
  if (n < 1) return false;
  const bool multi = CountPoly >= 2;
  const char loc = RecLoc();

  if (n == 1 && loc == '1') {
    // The point is kept in the record; ".mf" holds nothing for it.
    if (FlagNewFormat) {
      fBlockSFNew.Dimension = 2;
      fBlockSFNew.SegM = fBlockSFNew.OfsM = 0;
      fBlockSFNew.BigFileM = kFlBigFile;
      fBlockSFNew.OffsetM = 0;
    } else {
      fBlockSF.SegM = fBlockSF.OfsM = 0;
    }
    UpdateExtent(NewMetric, nullptr, 1);
    if (!WriteCurrentRecord()) return false;
    NumbPointsMetric = 1;
    return true;
  }

  // A localisation of several parts always carries its part list, so that
  // readers find it right after the points.
  const char newLoc = multi ? MultiLoc(loc) : loc;
  const bool partList = IsMulti(newLoc);
  if (NumbPointsMetric == 0) {
    int32_t size, cnt;
    GetSizeMetric(size, cnt);
    NumbPointsMetric = cnt;
  }
  // In place only over a metric record of this object's own in ".mf" that
  // holds at least as many points; a point kept in the record has none.
  const TMetricLayout& L = Layout();
  const bool inPlace = FlagNewFormat && fBlockSFNew.BigFileM == kFlBigFile && !partList &&
                       L.Kind == TMetricKind::InFile && n <= NumbPointsMetric && n <= L.Count;
  const int64_t P = inPlace ? L.Pos : MfSize();

  if (!WriteMetricRecord(NewMetric, nullptr, ArrCount, CountPoly, n, partList)) return false;
  if (P + int64_t(fWriteBuf.size()) > kMaxMetricFile) {
    ui::MessageBox("Размер файла метрики превысил 2Gb, L=" + std::to_string(P), std::string(), ui::MsgKind::Error,
                   ui::MsgButtons::Ok);
    return false;
  }
  if (!FlagNewFormat && P / kSizeBlockMetr + 1 > 65535) return false;
  // The metric first, then the record that points at it: a failed write
  // leaves the object as it was.
  if (!(inPlace ? WriteAt(kMF, P, fWriteBuf.data(), int32_t(fWriteBuf.size())) : AppendMetricRecord(P))) {
    if (!inPlace) CutBack(kMF, P);
    // A kept map belongs to a command that stops at its first refused write,
    // puts the map back and names the map once: a box for every object it
    // had reached would bury that message.
    if (FlagNewFormat && !fKeep.On)
      ui::MessageBox("Ошибка записи SF_API", std::string(), ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  if (FlagNewFormat) {
    fBlockSFNew.Dimension = 2;
    fBlockSFNew.BigFileM = kFlBigFile;
    fBlockSFNew.OffsetM = uint32_t(P);
    fBlockSFNew.SegM = fBlockSFNew.OfsM = 0;
    fBlockSFNew.Loc = newLoc;
  } else {
    uint16_t seg, ofs;
    MetricSegOfsForAppend(P, seg, ofs);
    fBlockSF.SegM = seg;
    fBlockSF.OfsM = ofs;
    fBlockSF.Loc = newLoc;
  }
  UpdateExtent(NewMetric, nullptr, n);
  if (!WriteCurrentRecord()) return false;
  NumbPointsMetric = n;
  return true;
}

bool TSFFile::SetMetric3D(const TXYZ* NewMetric, const int32_t* ArrCount, int32_t CountPoly) {
  if (!FlagNewFormat || !FlagLoadFromFile || !HaveCurrentRecord() || NewMetric == nullptr || ArrCount == nullptr ||
      CountPoly < 1)
    return false;
  const int32_t n = PointTotal(ArrCount, CountPoly);
  if (n < 1) return false;
  const char newLoc = CountPoly >= 2 ? MultiLoc(fBlockSFNew.Loc) : fBlockSFNew.Loc;
  const bool partList = IsMulti(newLoc);
  const int64_t P = MfSize();
  if (!WriteMetricRecord(nullptr, NewMetric, ArrCount, CountPoly, n, partList)) return false;
  if (P + int64_t(fWriteBuf.size()) > kMaxMetricFile) return false;
  if (!AppendMetricRecord(P)) {
    CutBack(kMF, P);
    return false;
  }
  fBlockSFNew.Dimension = 3;
  fBlockSFNew.BigFileM = kFlBigFile;
  fBlockSFNew.OffsetM = uint32_t(P);
  fBlockSFNew.SegM = fBlockSFNew.OfsM = 0;
  fBlockSFNew.Loc = newLoc;
  UpdateExtent(nullptr, NewMetric, n);
  if (!WriteCurrentRecord()) return false;
  NumbPointsMetric = n;
  return true;
}

// ---------------------------------------------------------------------------
// Maps

[[nodiscard]] bool SameMapFile(const std::string& A, const std::string& B) {
  if (A.empty() || B.empty()) return false;
  const std::string sfA = MapFileNames(A).SF, sfB = MapFileNames(B).SF;
  // The same name names the same files without asking the file system (a
  // map saved under its own name asks this on every save).
  if (sfA == sfB) return true;
  std::error_code ec;
  const std::filesystem::path a = std::filesystem::weakly_canonical(sys::ToSystemPath(sfA), ec);
  if (ec) return false;
  const std::filesystem::path b = std::filesystem::weakly_canonical(sys::ToSystemPath(sfB), ec);
  return !ec && a == b;
}

ISFFile* OpenMapUsingFile(const std::string& FileName, const ISFFile* Self) {
  auto uses = [&](ISFFile* SF) {
    const TSFFile* f = dynamic_cast<const TSFFile*>(SF);
    return f != nullptr && f != Self && SameMapFile(f->OpenFileName(), FileName);
  };
  for (int32_t k = 1; k <= Project.Count && k <= kMaxProjectMaps; ++k) {
    const TElProject& el = Project.ElProject[k];
    if (!el.SFFileOpen) continue;
    // An open map's own object may not start a new map over it either.
    if (el.SFFile == Self && SameMapFile(el.FileName, FileName)) return el.SFFile;
    if (uses(el.SFFile) || (el.SFFile != Self && SameMapFile(el.FileName, FileName))) return el.SFFile;
  }
  for (ISFFile* w : {WorkMap, WorkMap2})
    if (uses(w)) return w;
  return nullptr;
}

bool TSFFile::NewMap(const char* FileName) { return NewMapNamed(FileName, true); }

bool TSFFile::NewWorkMap(const char* FileName, const sys::FileLock* NameLock) {
  return NewMapNamed(FileName, false, NameLock);
}

bool TSFFile::NewMapNamed(const char* FileName, bool OtherSpellings, const sys::FileLock* NameLock) {
  const std::string name = FileName ? FileName : "";
  // A new map deletes any set of its name: never one that is being read.
  if (OpenMapUsingFile(name, this) != nullptr) {
    ui::MessageBox("Файл " + name + " открыт: новая карта на его месте не создана", std::string(),
                   ui::MsgKind::Error);
    return false;
  }
  Close();
  // Nor one that another program has open.
  if (!name.empty() && !TakeMapLockHeld(fLock, NameLock, name)) {
    TellMapInUse(fLock, name);
    return false;
  }
  // The lock file stands while the map's files are made anew: until the
  // lock goes with the new ".sf" it guards the name. One that cannot be
  // made fails the new map as its files would (the caller tells it).
  if (!name.empty() && !MarkMapLock(fLock, name, false)) {
    if (fLock.Last() != sys::FileLock::Result::Unavailable) TellMapInUse(fLock, name);
    fLock.Release();
    return false;
  }
  FileNameIsx = name;
  TMapFileNames names = MapFileNames(FileNameIsx);
  // A journal of the old set goes with it; one of other files, where the new
  // map's journal is to be, is set aside (and told) first. A build whose
  // name's lock found no lock file has none to look for: a journal is made
  // only while a lock file stands, and one a killed program left would
  // have been found with its lock file.
  const std::string spelled = sys::SpelledSystemPath(names.SF);
  const std::string found = OtherSpellings ? sys::ToSystemPath(names.SF) : spelled;
  const bool noJournal = NameLock != nullptr && NameLock->NothingLeft();
  if (!noJournal &&
      (!ClearOldJournal(LookAtOldJournal(found)) || (spelled != found && !ClearOldJournal(LookAtOldJournal(spelled))))) {
    fLock.Release();
    return false;
  }
  // The old set is deleted under any spelling; then no file of these names
  // is left, and the new ones are made as spelled without looking again.
  const size_t from = FolderPrefixLength(names.SF);
  const std::vector<std::string> own = {names.SF.substr(from), names.MF.substr(from), names.HF.substr(from)};
  // A work map's names, as spelled only, are freed as they are met: mostly
  // there is nothing of them (the work copies go when their map is closed).
  std::string dir;
  const std::vector<std::string> none;
  const std::vector<std::string>& freed = OtherSpellings ? own : none;
  (void)sys::DeleteFilesIn(names.SF.substr(0, from), freed, dir, OtherSpellings);  // one that stays fails the create below
  // A file that cannot be made is a failed creation, not an error that
  // unwinds through every caller.
  const auto create = [&](int i) {
    sys::File f;
    const std::string path = dir + sys::Cp1251ToUtf8(own[size_t(i)]);
    bool made = f.OpenSystemPath(path, sys::File::kCreateNew);
    if (!made && !OtherSpellings && errno == EEXIST && sys::DeleteSystemFile(path))
      made = f.OpenSystemPath(path, sys::File::kCreateNew);
    if (!made) throw sys::EStreamError("Can't open file");
    return std::make_unique<TMappedStream64>(std::move(f), kStreamViewMB, 0);
  };
  try {
    MSStrSF = create(0);
    MSStrMF = create(1);
    MSStrHF = create(2);
  } catch (const sys::EStreamError&) {
    MSStrSF.reset();
    MSStrMF.reset();
    MSStrHF.reset();
    fLock.Release();
    return false;
  }
  MapLockFollows(fLock, names.SF, dir + sys::Cp1251ToUtf8(own[0]));
  FlagCreateStream = true;
  FlagLoadFromFile = true;
  FlagNewFormat = true;
  FlagFileBuf = false;
  FlagChanged = false;
  FlagGabChanged = false;
  fHaveRecord = false;
  ForgetRecordState();
  ReleaseReadAhead();
  fMemFailed = false;
  // The files were just made: their sizes need no look before the writes
  // that fill them.
  for (int64_t& t : fLookedAt) t = LookClock();
  fCutLookedEdits = fEdits;
  InitNewHeader(fBaseSF);
  if (!WriteAt(kSF, 0, &fBaseSF, sizeof(fBaseSF))) return false;
  HeaderOnDisk();
  fHoldHeader = !OtherSpellings;
  return true;
}

bool TSFFile::SaveToFile(const char* FileName) {
  const uint64_t refusals = sys::LastRefusalNumber();
  fSaveFailure.clear();
  const bool ok = SaveFiles(FileName);
  if (!ok) {
    // The person learns which file refused and why: the map's own name says
    // neither when a work copy or a temporary beside the map refused.
    fSaveFailure = RefusalText(sys::RefusalSince(refusals));
    if (fSaveFailure.empty() && !fCutName.empty()) fSaveFailure = fCutName + " — " + CutReason();
  }
  return ok;
}

bool TSFFile::SaveFiles(const char* FileName) {
  if (!FlagLoadFromFile || !HaveMap()) return false;
  const std::string target = (FileName && *FileName) ? FileName : FileNameIsx;
  const bool own = SameMapFile(target, FileNameIsx);
  // Files cut short by another program would be saved with zeros where the
  // map was cut, over the map the person saved before. The same look at
  // the files the map is saved from (its work copies, or its own files
  // where it has none) tells whether another program has removed them.
  // A map made anew by this command was looked at when it was made, and
  // looks again at most every few milliseconds, as its writes do.
  if (!(fHoldHeader ? CutFileLately() : CutFile()).empty()) return false;
  // Removed from under a save to the map's own name, they have nothing to
  // be saved from by their names, and on its own files the map would be
  // told saved into files that are no more: the first one gone is named.
  // A save under another name copies them as this program holds them.
  if (own && fUnnamed != 0) {
    const int f = (fUnnamed & 1) != 0 ? kSF : (fUnnamed & 2) != 0 ? kMF : kHF;
    sys::NoteRefusal(Stream(f).PlainFile().SystemPath(), ENOENT);
    return false;
  }
  // The header is saved as the map holds it, marked "NEW" in capitals. The
  // commands leave it in the working files as they end: the save then
  // writes nothing into the open map.
  if (FlagNewFormat && (std::memcmp(fBaseSF.HdrFormat, "NEW", 3) != 0 || !fHdrOnDisk ||
                        std::memcmp(&fBaseSF, fHdrOnDisk.get(), sizeof(fBaseSF)) != 0)) {
    BaseSFType h = fBaseSF;
    std::memcpy(h.HdrFormat, "NEW", 3);
    // The save's own write, in no command's name.
    fSavingHeader = true;
    const bool marked = SetSFHdr(h);
    fSavingHeader = false;
    if (!marked) return false;
  }
  if (!FlushDeferred()) return false;
  const sys::File* held[3] = {&Stream(kSF).PlainFile(), &Stream(kMF).PlainFile(), &Stream(kHF).PlainFile()};
  if (!FlagFileBuf) {
    // Without work copies the own files are the saved map; a map saved
    // under another name gets a copy of them (the map stays on its own).
    if (!own && !ReplaceFileSet(MapFileNames(FileNameIsx), MapFileNames(target), false, nullptr, false, held))
      return false;
    FlagChanged = false;
    return true;
  }
  // The work copies replace the map only as a whole: the map files are never
  // deleted first, so a failed copy leaves the saved map as it was.
  if (!ReplaceFileSet(MapFileNames(NameBufMap), MapFileNames(target), false, nullptr, false, own ? nullptr : held))
    return false;
  // Saved under another name, the map's own files still lack its edits: it
  // stays changed, so that closing it still asks.
  if (own) FlagChanged = false;
  return true;
}

// ---------------------------------------------------------------------------
// Bulk writing

void TSFFile::MemAdd(int File, const void* Buf, int32_t Count) {
  TMemBuf& b = fMem[File];
  if (b.Count == 0) {
    // The buffer goes where its file ends now.
    fMemBase[File] = File == kSF ? AppendRecordPos(MSStrSF->Size(), true) : Stream(File).Size();
  }
  const uint8_t* from = static_cast<const uint8_t*>(Buf);
  while (Count > 0) {
    const size_t k = size_t(b.Count / kIoBlockSize);
    const int64_t at = b.Count % kIoBlockSize;
    if (k == b.Blocks.size()) TakeBlock(b.Blocks.emplace_back(), kIoBlockSize);
    const int32_t n = int32_t(std::min<int64_t>(Count, kIoBlockSize - at));
    std::memcpy(b.Blocks[k].Data.get() + at, from, size_t(n));
    from += n;
    Count -= n;
    b.Count += n;
  }
}

void TSFFile::ReleaseMem() {
  for (TMemBuf& b : fMem) {
    for (TIoBlock& k : b.Blocks) GiveBlock(k);
    b.Blocks.clear();
    b.Count = 0;
  }
}

bool TSFFile::FlushMem() {
  // The bulk buffers go where the files end: after whatever was kept.
  bool ok = FlushDeferred();
  // Lines and metrics first, then the records that point at them; after a
  // short write every file is cut back to where its buffer began, so no
  // record is left pointing at bytes that were never written.
  for (int f : {kHF, kMF, kSF}) {
    TMemBuf& b = fMem[f];
    if (!ok || b.Count == 0) continue;
    // The positions handed out assume that the file still ends where the
    // buffer began; anything else written there meanwhile would be
    // overwritten or leave the positions wrong.
    int64_t end = f == kSF ? AppendRecordPos(MSStrSF->Size(), true) : Stream(f).Size();
    ok = end == fMemBase[f];
    for (size_t k = 0; ok && int64_t(k) * kIoBlockSize < b.Count; ++k) {
      const int64_t at = int64_t(k) * kIoBlockSize;
      ok = WriteAt(f, fMemBase[f] + at, b.Blocks[k].Data.get(), int32_t(std::min(kIoBlockSize, b.Count - at)));
    }
  }
  if (!ok) {
    for (int f : {kHF, kMF, kSF})
      if (fMem[f].Count > 0) CutBack(f, fMemBase[f]);
    fMemFailed = true;
  }
  for (TMemBuf& b : fMem) b.Count = 0;
  return ok;
}

bool TSFFile::AddObjToMem(const char* Code, int32_t Loc, TStringCont* AttrName, TStringCont* AttrVal,
                          TPolyMetric* Metric, TPolyMetric3D* Metric3D) {
  if (!HaveMap() || !FlagNewFormat) return false;
  if (fMfTail.Count > 0 && !FlushDeferred()) return false;
  const bool is3D = Metric == nullptr;
  if (is3D && Metric3D == nullptr) return false;
  const int32_t n = is3D ? Metric3D->CountPoints() : Metric->CountPoints();
  const int32_t parts = is3D ? Metric3D->CountPoly() : Metric->CountPoly();
  if (n < 1 || parts < 1) return false;
  const TPointDouble* P = is3D ? nullptr : Metric->GetPointerToPoints();
  const TXYZ* P3 = is3D ? Metric3D->GetPointerToPoints() : nullptr;
  const int32_t* arr = is3D ? Metric3D->GetPointerToArrCount() : Metric->GetPointerToArrCount();

  const int32_t no = std::max(int32_t(fBaseSF.Count), int32_t(fBaseSF.NumbMax));
  if (no == INT32_MAX) return false;
  BlockSFNewType& r = fBlockSFNew;
  std::memset(&r, 0, sizeof(r));
  r.No = no + 1;
  CodeFromText(r.Ko, (Code && *Code) ? Code : "0");
  r.Loc = parts > 1 ? MultiLoc(LocChar(Loc)) : LocChar(Loc);
  TGabarit g{};
  if (is3D) {
    g = TGabarit{P3[0].X, P3[0].Y, P3[0].X, P3[0].Y};
    for (int32_t i = 1; i < n; ++i) {
      g.Xmin = std::min(g.Xmin, P3[i].X);
      g.Ymin = std::min(g.Ymin, P3[i].Y);
      g.Xmax = std::max(g.Xmax, P3[i].X);
      g.Ymax = std::max(g.Ymax, P3[i].Y);
    }
  } else {
    CalcPointsGabarit(P, n, g);
  }
  r.Xmin = g.Xmin;
  r.Ymin = g.Ymin;
  r.Xmax = g.Xmax;
  r.Ymax = g.Ymax;
  r.Dimension = is3D ? 3 : 2;
  r.BigFileM = r.BigFileH = kFlBigFile;

  const bool inRecord = !is3D && n == 1 && r.Loc == '1';
  const bool partList = IsMulti(r.Loc);
  const int64_t ps = is3D ? 24 : 16;
  const int64_t cb = sizeof(RecHeadNew) + ps * n;
  if (!inRecord) {
    const int64_t at = (fMem[kMF].Count ? fMemBase[kMF] : MSStrMF->Size()) + fMem[kMF].Count;
    const int64_t total = cb + (partList ? 4 + 4 * int64_t(parts) : 0);
    if (at + total > kMaxMetricFile) return false;
    r.OffsetM = uint32_t(at);
  }
  std::string line;
  if (AttrName != nullptr && AttrName->Count() > 0) {
    static const TStringCont kNoValues;
    MakeAttribLine(*AttrName, AttrVal ? *AttrVal : kNoValues, line);
    const int64_t Q = (fMem[kHF].Count ? fMemBase[kHF] : MSStrHF->Size()) + fMem[kHF].Count;
    if (line.size() + sizeof(RecHead) > 65535 || Q / kSizeBlockAttrBig + 1 > 65535) return false;
    uint16_t seg, ofs;
    AttrPosForAppend(Q, true, seg, ofs);
    r.SegH = seg;
    r.OfsH = ofs;
  }

  MemAdd(kSF, &r, sizeof(r));
  if (!inRecord) {
    RecHeadNew h{kDVDConst, int32_t(cb), r.No};
    MemAdd(kMF, &h, sizeof(h));
    MemAdd(kMF, is3D ? static_cast<const void*>(P3) : static_cast<const void*>(P), int32_t(ps * n));
    if (partList) {
      MemAdd(kMF, &parts, 4);
      MemAdd(kMF, arr, 4 * parts);
    }
  }
  if (!line.empty()) {
    RecHead h{kDVDConst, uint16_t(line.size() + sizeof(RecHead)), r.No};
    MemAdd(kHF, &h, sizeof(h));
    MemAdd(kHF, line.data(), int32_t(line.size()));
  }
  ++fBaseSF.Count;
  fBaseSF.NumbMax = r.No;
  // The header extent covers every object written, these too.
  TGabarit hg = fBaseSF.GabaritList;
  hg.Xmin = std::min(hg.Xmin, g.Xmin);
  hg.Ymin = std::min(hg.Ymin, g.Ymin);
  hg.Xmax = std::max(hg.Xmax, g.Xmax);
  hg.Ymax = std::max(hg.Ymax, g.Ymax);
  fBaseSF.GabaritList = hg;
  // The record is in memory, not in the file: there is no current record.
  fHaveRecord = false;
  ForgetRecordState();

  if (fMem[kSF].Count > kMemFlushBytes || fMem[kMF].Count > kMemFlushBytes || fMem[kHF].Count > kMemFlushBytes) {
    if (!FlushMem()) return false;
  }
  return !fMemFailed;
}

bool TSFFile::AddLineToMem(const char* Code, int32_t Loc, const TPointDouble* P, int32_t N, const char* Value,
                           const char* Name) {
  if (!HaveMap() || !FlagNewFormat || !FlagLoadFromFile || P == nullptr || N < 2 || fBaseSF.NumbMax == INT32_MAX)
    return false;
  // The metric record, as SetMetric appends it after the ones kept.
  const int64_t cb = int64_t(sizeof(RecHeadNew)) + 16 * int64_t(N);
  if (cb > kMaxMetricFile) return false;
  const int64_t mf = (fMem[kMF].Count ? fMemBase[kMF] : MfSize()) + fMem[kMF].Count;
  if (mf + cb > kMaxMetricFile) return false;
  // The attribute line SetHaracterByName makes on a record with none.
  std::string name = Name ? Name : "";
  if (name.size() > 255) name.resize(255);
  const std::string line = name + ":" + (Value ? Value : "");
  if (line.size() + sizeof(RecHead) > 65535) return false;
  const int64_t hf = (fMem[kHF].Count ? fMemBase[kHF] : MSStrHF->Size()) + fMem[kHF].Count;
  if (hf / kSizeBlockAttrBig + 1 > 65535) return false;
  // The metric kept for SetMetric goes first, so that the buffers start where
  // the files end.
  if (fMfTail.Count > 0 && !FlushDeferred()) return false;

  const int32_t no = fBaseSF.NumbMax + 1;
  BlockSFNewType& r = fBlockSFNew;
  std::memset(&r, 0, sizeof(r));
  r.No = no;
  CodeFromText(r.Ko, Code ? Code : "");
  r.Loc = LocChar(Loc);
  r.Dimension = 2;
  r.BigFileM = kFlBigFile;
  r.OffsetM = uint32_t(mf);
  UpdateExtent(P, nullptr, N);
  r.BigFileH = kFlBigFile;
  uint16_t seg, ofs;
  AttrPosForAppend(hf, true, seg, ofs);
  r.SegH = seg;
  r.OfsH = ofs;

  MemAdd(kSF, &r, sizeof(r));
  const RecHeadNew mh{kDVDConst, int32_t(cb), no};
  MemAdd(kMF, &mh, sizeof(mh));
  MemAdd(kMF, P, int32_t(16 * int64_t(N)));
  const RecHead ah{kDVDConst, uint16_t(line.size() + sizeof(RecHead)), no};
  MemAdd(kHF, &ah, sizeof(ah));
  MemAdd(kHF, line.data(), int32_t(line.size()));
  fBaseSF.NumbMax = no;
  ++fBaseSF.Count;
  FlagChanged = true;
  // The record is in memory, not in the file: there is no current record.
  fHaveRecord = false;
  ForgetRecordState();
  if (fMem[kSF].Count > kMemFlushBytes || fMem[kMF].Count > kMemFlushBytes || fMem[kHF].Count > kMemFlushBytes)
    // The object is taken either way: a failed write of the buffers is
    // kept (fMemFailed) and reported by FinishWriteFromMemToFile.
    (void)FlushMem();
  return true;
}

bool TSFFile::FinishWriteFromMemToFile() {
  if (!HaveMap()) return false;
  bool ok = FlushMem();
  ReleaseMem();
  MSStrSF->SetPosition(MSStrSF->Size());
  ok = ok && !fMemFailed;
  fMemFailed = false;
  return ok;
}

bool TSFFile::AddNewHeightPointObjects(const char* Code, T3DoubleCont* XYZCont) {
  if (XYZCont == nullptr || XYZCont->Count() == 0 || !FlagNewFormat || !HaveMap()) return false;
  const int32_t total = XYZCont->Count();
  if (int64_t(fBaseSF.NumbMax) + total > INT32_MAX) return false;
  const TXYZ* pts = XYZCont->GetPointerToMetric();
  CodeType ko;
  CodeFromText(ko, Code ? Code : "");
  int64_t Q = MSStrHF->Size();
  int64_t recPos = AppendRecordPos(MSStrSF->Size(), true);

  // Memory for one batch, no more than the points need, from the blocks
  // kept for reuse: callers that add a row of a few points at a time pay
  // neither for a whole batch nor for memory taken and given back each time.
  constexpr int64_t kLineMax = int64_t(sizeof(RecHead)) + 4 + kGeneralFloatChars;
  const int32_t first = std::min(kHeightBatch, total);
  TIoBlock recs, lines;
  TakeBlock(recs, int64_t(first) * kSizeRecNew);
  TakeBlock(lines, int64_t(first) * kLineMax);
  bool ok = true;
  int32_t done = 0;
  while (done < total && ok) {
    const int32_t batch = std::min(kHeightBatch, total - done);
    int64_t nRecs = 0, nLines = 0;
    const int64_t Q0 = Q;
    TGabarit g = fBaseSF.GabaritList;
    for (int32_t k = 0; k < batch; ++k) {
      // The window stays answered; a point takes far less than that needs.
      if (k % 1024 == 0) ui::ProcessMessages();
      const TXYZ& p = pts[done + k];
      BlockSFNewType r{};
      r.No = fBaseSF.NumbMax + done + k + 1;
      std::memcpy(r.Ko, ko, sizeof(ko));
      r.Loc = '1';
      r.Dimension = 2;
      r.BigFileM = r.BigFileH = kFlBigFile;
      r.Xmin = r.Xmax = p.X;
      r.Ymin = r.Ymax = p.Y;
      g.Xmin = std::min(g.Xmin, p.X);
      g.Ymin = std::min(g.Ymin, p.Y);
      g.Xmax = std::max(g.Xmax, p.X);
      g.Ymax = std::max(g.Ymax, p.Y);
      uint8_t* line = lines.Data.get() + nLines;
      char* text = reinterpret_cast<char*>(line + sizeof(RecHead));
      std::memcpy(text, "141:", 4);
      const int32_t len = int32_t(GeneralFloatChars(p.Z, text + 4) - text);
      RecHead h{kDVDConst, uint16_t(len + int32_t(sizeof(RecHead))), r.No};
      if (Q / kSizeBlockAttrBig + 1 > 65535) {
        ok = false;
        break;
      }
      uint16_t seg, ofs;
      AttrPosForAppend(Q, true, seg, ofs);
      r.SegH = seg;
      r.OfsH = ofs;
      Q += h.CB;
      std::memcpy(recs.Data.get() + nRecs, &r, sizeof(r));
      nRecs += int64_t(sizeof(r));
      std::memcpy(line, &h, sizeof(h));
      nLines += h.CB;
    }
    if (!ok) break;
    // The lines first, then the records that point at them.
    ok = WriteAt(kHF, Q0, lines.Data.get(), int32_t(nLines)) && WriteAt(kSF, recPos, recs.Data.get(), int32_t(nRecs));
    if (!ok) {
      // A batch cut short is taken back whole: the counts say what is there.
      CutBack(kSF, recPos);
      CutBack(kHF, Q0);
      break;
    }
    recPos += nRecs;
    fBaseSF.GabaritList = g;
    done += batch;
  }
  GiveBlock(recs);
  GiveBlock(lines);
  fBaseSF.NumbMax += done;
  fBaseSF.Count += done;
  fHaveRecord = false;
  ForgetRecordState();
  if (done > 0) FlagChanged = true;
  return ok;
}

// ---------------------------------------------------------------------------
// Unit-level routines

[[nodiscard]] bool SetObjMetric(ISFFile* SF, TPolyMetric& Metric) {
  if (SF == nullptr) return false;
  return SF->SetMetric(Metric.GetPointerToPoints(), Metric.GetPointerToArrCount(), Metric.CountPoly());
}

void CalcPointsGabarit(const TPointDouble* Points, int32_t Count, TGabarit& Gabarit) {
  if (Points == nullptr || Count < 1) return;
  TGabarit g{Points[0].X, Points[0].Y, Points[0].X, Points[0].Y};
  for (int32_t i = 1; i < Count; ++i) {
    const TPointDouble& p = Points[i];
    if (p.X < g.Xmin) g.Xmin = p.X;
    if (p.Y < g.Ymin) g.Ymin = p.Y;
    if (p.X > g.Xmax) g.Xmax = p.X;
    if (p.Y > g.Ymax) g.Ymax = p.Y;
  }
  Gabarit = g;
}

void TMapFrameSum::Add(const TRectDouble& r, int32_t No) {
  ++Count;
  MaxNo = std::max(MaxNo, No);
  for (double x : {r.Left, r.Right}) {
    Xmin = std::min(Xmin, x);
    Xmax = std::max(Xmax, x);
  }
  for (double y : {r.Top, r.Bottom}) {
    Ymin = std::min(Ymin, y);
    Ymax = std::max(Ymax, y);
  }
}

bool TMapFrameSum::AddMap(ISFFile* SF) {
  if (SF == nullptr || !SF->Reset()) return false;
  TRectDouble r;
  while (SF->GetNextObject()) {
    SF->GetGabarit(r);
    Add(r, SF->GetNumbObj());
  }
  return true;
}

bool TMapFrameSum::Write(ISFFile* SF) const {
  BaseSFType h;
  if (SF == nullptr || !SF->GetSFHdr(h)) return false;
  // A map without objects has no frame to give.
  if (Count == 0) return false;
  double xmin = Xmin, ymin = Ymin, xmax = Xmax, ymax = Ymax;
  if (xmax == xmin) xmax += 1, xmin -= 1;
  if (ymax == ymin) ymax += 1, ymin -= 1;
  h.AngleLocD = TFrameDouble{xmax, ymin, xmax, ymax, xmin, ymax, xmin, ymin};
  h.GaussUnit = 1;
  // A map built since NewMap has no Gauss frame and no sheet extent yet;
  // without them the map window refuses to open it. They take the local
  // frame (plane metres, GaussUnit 1); frames a map has are kept.
  const TFrameDouble g = h.RectGaussD;
  if ((g.X1 == g.X2 && g.X2 == g.X3 && g.X3 == g.X4) || (g.Y1 == g.Y2 && g.Y2 == g.Y3 && g.Y3 == g.Y4))
    h.RectGaussD = h.AngleLocD;
  if (!(h.GabaritList.Xmin < h.GabaritList.Xmax) || !(h.GabaritList.Ymin < h.GabaritList.Ymax))
    h.GabaritList = TGabarit{xmin, ymin, xmax, ymax};
  h.Count = Count;
  // The highest number handed out never goes down: deleted objects had
  // numbers of their own.
  h.NumbMax = std::max({h.NumbMax, MaxNo, Count});
  if (!SF->SetSFHdr(h)) return false;
  return xmax != xmin && ymax != ymin;
}

[[nodiscard]] bool RecalcMapFrame(ISFFile* SF) {
  if (SF == nullptr) return false;
  BaseSFType h;
  if (!SF->GetSFHdr(h)) return false;
  TMapFrameSum frame;
  return frame.AddMap(SF) && frame.Write(SF);
}

[[nodiscard]] bool DeleteMapFiles(const std::string& FileName) {
  // Never the files of a map another program has open; one open here (the
  // process holds its lock already) is the caller's to delete.
  sys::FileLock lock;
  if (!TakeMapLock(lock, FileName)) {
    TellMapInUse(lock, FileName);
    return false;
  }
  TMapFileNames n = MapFileNames(FileName);
  const size_t from = FolderPrefixLength(n.SF);
  std::string dir;
  return sys::DeleteFilesIn(n.SF.substr(0, from), {n.SF.substr(from), n.MF.substr(from), n.HF.substr(from)}, dir);
}

std::string NewMapTempName(const std::string& FileName) { return ChangeFileExt(FileName, ".sf$$$.sf"); }

void (*MapReplaceHook)(int32_t Step) = nullptr;

[[nodiscard]] bool FinishMapReplace(const std::string& FileName, bool* Moved) {
  // Every open asks after the mark and the three temporaries, which are
  // nearly always absent: named after the map's files, they are looked for
  // as spelled, with no listing of the folder while the files are there so.
  const TReplacePaths p = FindReplacePaths(MapFileNames(FileName), true);
  if (Moved != nullptr) *Moved = p.MarkThere || p.BuiltThere;
  return !p.Leftovers || SettleLeftovers(p);
}

bool BuildPlacingPending(const std::string& FileName) {
  const std::string sf = MapFileNames(FileName).SF;
  const size_t from = FolderPrefixLength(sf);
  return !sys::FindFilesIn(sf.substr(0, from), {BuiltMark(sf).substr(from)}, 0).Found[0].empty();
}

bool MapReplacePending(const std::string& FileName) {
  const TReplacePaths p = FindReplacePaths(MapFileNames(FileName), false);
  return p.MarkThere || p.BuiltThere;
}

[[nodiscard]] bool MoveMapFiles(const std::string& Src, const std::string& Dst) {
  return ReplaceFileSet(MapFileNames(Src), MapFileNames(Dst), true);
}

[[nodiscard]] bool MoveBuiltMap(const std::string& Src, const std::string& Dst, bool& OtherSpelling,
                                const sys::FileLock* NameLock) {
  return ReplaceFileSet(MapFileNames(Src), MapFileNames(Dst), true, &OtherSpelling, true, nullptr, NameLock);
}

[[nodiscard]] bool PrepareMapMove(const std::string& Src, const std::string& Dst) {
  const TMapFileNames to = MapFileNames(Dst);
  TReplacePaths p;
  bool copied[3] = {false, false, false};
  // Copied sources stay for the caller to delete once the move is finished.
  return SettledReplacePaths(to, p) && PrepareFileSet(MapFileNames(Src), p, true, copied);
}

void CancelMapReplace(const std::string& FileName) {
  // Without the mark the temporaries are a replacement cut short.
  (void)sys::DeleteFile(ReplaceMark(MapFileNames(FileName).SF));      // best effort: nothing of the user's is in it
  (void)FinishMapReplace(FileName);                                  // deletes the temporaries
}

[[nodiscard]] bool CopyMapFiles(const std::string& Src, const std::string& Dst) {
  TMapFileNames s = MapFileNames(Src);
  for (const std::string* f : {&s.SF, &s.MF, &s.HF})
    if (!sys::FileExists(*f)) return true;
  // Dst's files are replaced only when all three copies are whole.
  return ReplaceFileSet(s, MapFileNames(Dst));
}

[[nodiscard]] bool CreateHeightPointsMap(ISFFile* SF, const char* CharCode, T3DoubleCont* XYZ,
                                         const std::string& FileName) {
  if (SF == nullptr || XYZ == nullptr || XYZ->Count() == 0) return false;
  // Built beside the name: an earlier map of it stays until this one is whole.
  TNewMapBuild build(SF, ChangeFileExt(FileName, ".sf"));
  bool ok = build.Start();
  ok = ok && SF->Reset() && SF->AddNewHeightPointObjects(CharCode, XYZ);
  ok = ok && RecalcMapFrame(SF) && build.Commit();
  build.Drop();
  SF->Close();
  return ok;
}
