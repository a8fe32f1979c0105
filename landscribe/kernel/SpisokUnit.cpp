/*
 * Keeps a growable array of packed point records and moves it to and from disk. Additions and the
 * text loader share one resizing routine, while the binary loader allocates its own block. Both
 * loaders build the new contents apart and swap them in only once everything has been read, so a
 * failed load costs nothing. Saving writes the raw records first and then a readable listing under
 * a name derived from the first.
 */
#include "landscribe/kernel/SpisokUnit.h"

#include <cstring>
#include <string_view>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/FileUtils.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"

namespace {

constexpr int64_t kRecSize = sizeof(TElSpis);

[[nodiscard]] bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next blank-separated word of the line from pos on.
std::string_view NextWord(std::string_view line, size_t& pos) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  const size_t b = pos;
  while (pos < line.size() && !IsBlank(line[pos])) ++pos;
  // Empty once only blanks remain, which is how LoadFromVneshFile recognises a blank line.
  return line.substr(b, pos - b);
}

}  // namespace

std::string ChangeSpisokExt(const std::string& FileName, const std::string& Ext) {
  const size_t sep = FileName.find_last_of("/\\:");
  const size_t dot = FileName.rfind('.');
  // A dot before the last separator belongs to a directory: "maps.v2/list" has its dot at 4 and
  // its slash at 7, so ".cross" is appended, while "Spi.spi" becomes "Spi.cross".
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return FileName + Ext;
  return FileName.substr(0, dot) + Ext;
}

void DeleteSpisokFiles(const std::string& FileName) {
  for (const std::string& f : {FileName, ChangeSpisokExt(FileName, ".cross")})
    if (sys::FileExists(f)) (void)sys::DeleteFile(f);  // a list file that stays is only an old one
}

TSpisok::~TSpisok() { cont_detail::FreeBlock(fDataSpisok.SpisArr); }

void TSpisok::Clear() {
  fDataSpisok.Numb = 0;
  fDataSpisok.NumbActive = 0;
}

void TSpisok::ClearAll() {
  cont_detail::FreeBlock(fDataSpisok.SpisArr);
  fDataSpisok.SpisArr = nullptr;
  fDataSpisok.Numb = fDataSpisok.NumbMem = fDataSpisok.NumbActive = 0;
}

bool TSpisok::Resize(int32_t Mem) {
  if (Mem <= 0) {
    cont_detail::FreeBlock(fDataSpisok.SpisArr);
    fDataSpisok.SpisArr = nullptr;
    fDataSpisok.NumbMem = 0;
    return true;
  }
  void* p = cont_detail::ReallocBlock(fDataSpisok.SpisArr, Mem, sizeof(TElSpis));
  if (!p) return false;
  // Pointer and capacity change only after the allocation succeeded, so NumbMem keeps describing
  // the array held.
  fDataSpisok.SpisArr = static_cast<pSpisArr>(p);
  fDataSpisok.NumbMem = Mem;
  return true;
}

void TSpisok::Add(const TElSpis& El) {
  const TElSpis copy = El;  // El may lie in the array that moves
  // Counted in 64 bits, so that adding 1 to a full Int32 count cannot overflow before the limit
  // check below.
  const int64_t need = int64_t(fDataSpisok.Numb) + 1;
  if (need > fDataSpisok.NumbMem) {
    // From an empty list the first call makes room for 101 elements; the 102nd then asks for 202.
    if (need + 100 > INT32_MAX || !Resize(int32_t(need + 100))) return;
  }
  fDataSpisok.SpisArr[fDataSpisok.Numb++] = copy;
}

void TSpisok::Get(int32_t I, TElSpis& El) const {
  if (I < 1 || I > fDataSpisok.Numb) return;
  El = fDataSpisok.SpisArr[I - 1];
}

bool TSpisok::Delete(int32_t I) {
  if (I < 1 || I > fDataSpisok.Numb) return false;
  // The ranges overlap, hence memmove. With 5 elements and I = 2, the 3 elements from offset 2
  // move to offset 1; for the last element nothing moves.
  std::memmove(fDataSpisok.SpisArr + I - 1, fDataSpisok.SpisArr + I,
               size_t(fDataSpisok.Numb - I) * sizeof(TElSpis));
  --fDataSpisok.Numb;
  return true;
}

bool TSpisok::SaveToFile(const std::string& FileName, sys::WholeFiles* Into) const {
  const int32_t n = fDataSpisok.Numb;
  std::string data(size_t(4 + kRecSize * n), '\0');
  std::memcpy(data.data(), &n, 4);
  // An empty list may have no array at all, so the copy is skipped and the file is just the 4-byte
  // zero count.
  if (n > 0) std::memcpy(data.data() + 4, fDataSpisok.SpisArr, size_t(kRecSize * n));
  const auto put = [Into](const std::string& Name, const std::string& Data) {
    return Into != nullptr ? Into->Add(Name, Data) : sys::ReplaceWholeFile(Name, Data);
  };
  // The list file goes first, so a false result from the listing can come after the list file was
  // already put.
  if (!put(FileName, data)) return false;
  if (n == 0) return true;
  std::string text = "Intersections\r\n";
  // Only an estimate of the line length; the string still grows if lines run longer.
  text.reserve(text.size() + size_t(n) * 60);
  for (int32_t i = 0; i < n; ++i) {
    const TElSpis& e = fDataSpisok.SpisArr[i];
    text += std::to_string(i + 1);
    text += ' ';
    text += sys::FormatExp23(e.Xloc);
    text += ' ';
    text += sys::FormatExp23(e.Yloc);
    text += "\r\n";
  }
  return put(ChangeSpisokExt(FileName, ".cross"), text);
}

bool TSpisok::LoadFromFile(const std::string& FileName) {
  sys::File f;
  if (!f.Open(FileName, sys::File::kRead)) return false;
  const int64_t size = f.Size();
  int32_t n = 0;
  if (size < 4 || f.ReadAt(0, &n, 4) != 4) return false;
  // The count must be what the file holds: a damaged count must not size
  // the array.
  if (n < 0 || 4 + kRecSize * n > size) return false;
  pSpisArr arr = nullptr;
  if (n > 0) {
    arr = static_cast<pSpisArr>(cont_detail::ReallocBlock(nullptr, n, sizeof(TElSpis)));
    if (!arr) return false;
    if (f.ReadAt(4, arr, size_t(kRecSize * n)) != kRecSize * n) {
      cont_detail::FreeBlock(arr);
      return false;
    }
  }
  // Past the last point of failure, so the old array can go. A count of 0 leaves a null array with
  // capacity 0.
  cont_detail::FreeBlock(fDataSpisok.SpisArr);
  fDataSpisok.SpisArr = arr;
  fDataSpisok.Numb = fDataSpisok.NumbMem = n;
  fDataSpisok.NumbActive = 1;
  return true;
}

bool TSpisok::LoadFromVneshFile(const std::string& FileName) {
  std::string text;
  if (!sys::ReadWholeFile(FileName, text)) return false;
  TSpisok tmp;
  size_t pos = 0;
  std::string_view line;
  while (NextTextLine(text, pos, line)) {
    size_t p = 0;
    const std::string_view w1 = NextWord(line, p);
    if (w1.empty()) continue;
    const std::string_view w2 = NextWord(line, p);
    TElSpis el{1, 0, 0, 0, 0};
    double y = 0, x = 0;
    // Easting comes first on the line and goes to Yloc, northing second to Xloc. Words after the
    // second are ignored.
    if (!sys::ParseDoubleText(w1, y) || !sys::ParseDoubleText(w2, x)) return false;
    el.Yloc = y;
    el.Xloc = x;
    const int32_t before = tmp.Count();
    tmp.Add(el);
    // Add returns nothing, so an unchanged count is the only sign that memory ran out.
    if (tmp.Count() == before) return false;
  }
  // The capacity follows the count, as when the array grows a line at a time.
  if (tmp.Count() > 0 && !tmp.Resize(tmp.Count())) return false;
  cont_detail::FreeBlock(fDataSpisok.SpisArr);
  fDataSpisok.SpisArr = tmp.fDataSpisok.SpisArr;
  fDataSpisok.Numb = tmp.fDataSpisok.Numb;
  fDataSpisok.NumbMem = tmp.fDataSpisok.NumbMem;
  fDataSpisok.NumbActive = 1;
  // The array now belongs to this list; without the reset, the destructor of tmp would free it as
  // well.
  tmp.fDataSpisok.SpisArr = nullptr;
  tmp.fDataSpisok.Numb = tmp.fDataSpisok.NumbMem = 0;
  return true;
}
