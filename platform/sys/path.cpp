#include "platform/sys/path.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/codepage.h"
#include "platform/sys/file.h"
#include "platform/sys/filesteps.h"
#include "platform/sys/systemfile.h"

namespace sys {
namespace {

thread_local int g_last_error = 0;

bool Fail() {
  g_last_error = errno;
  return false;
}

// A step on Path that the system refused: noted as the file layer's other
// refusals are.
bool Fail(const std::string& Path) {
  NoteRefusal(Path, errno);
  return Fail();
}

[[nodiscard]] bool StatOf(const std::string& p, struct stat& st) { return ::stat(p.c_str(), &st) == 0; }

// The open folder fd, read to its end for f(name, type) of every entry but "." and
// "..", then closed. The entries land in a buffer on the stack: opendir
// would take a block of 32 KB from the heap for every listing.
template <class F>
void ForEachEntry(int fd, F f) {
  alignas(dirent64) char buf[8192];
  ssize_t got;
  while ((got = ::getdents64(fd, buf, sizeof buf)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(buf + at);
      at += e->d_reclen;
      const std::string_view n = e->d_name;
      if (n != "." && n != "..") f(n, e->d_type);
    }
  }
  ::close(fd);
}

int OpenFolder(const std::string& dir) { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// Finds a directory entry equal to name ignoring case (Windows-1251 folding of
// the UTF-8 names); empty when none.
std::string FindNoCase(const std::string& dir, const std::string& name) {
  const int fd = OpenFolder(dir.empty() ? "." : dir);
  if (fd < 0) return std::string();
  std::string want = UpperCp1251(Utf8ToCp1251(name));
  std::string best;
  ForEachEntry(fd, [&](std::string_view n, unsigned char) {
    // A Windows-1251 name is never longer than its UTF-8 form: shorter
    // names are passed over without converting them.
    if (n.size() < want.size()) return;
    if (UpperCp1251(Utf8ToCp1251(n)) == want && (best.empty() || n < best)) best = n;
  });
  return best;
}

// A program path as a system path taken as spelled: no drive letter, '/'
// separators, UTF-8.
std::string SpelledPath(std::string_view path) {
  std::string p(path);
  if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')))
    p.erase(0, 2);
  for (auto& c : p)
    if (c == '\\') c = '/';
  return Cp1251ToUtf8(p);
}

}  // namespace

std::string ToSystemPath(std::string_view path) {
  std::string utf = SpelledPath(path);
  if (utf.empty()) return utf;
  struct stat st;
  if (StatOf(utf, st)) return utf;
  // A new file in a folder that is there as spelled (every file the
  // program creates): only the last name can need matching, and the
  // folder's own stat stands for those of all its components.
  const size_t last = utf.find_last_of('/');
  if (last != std::string::npos && last > 0 && last + 1 < utf.size() && utf.find("//") == std::string::npos) {
    const std::string dir = utf.substr(0, last), comp = utf.substr(last + 1);
    if (comp != "." && comp != ".." && StatOf(dir, st) && S_ISDIR(st.st_mode)) {
      const std::string found = FindNoCase(dir, comp);
      return dir + "/" + (found.empty() ? comp : found);
    }
  }
  // Resolve component by component.
  std::string out;
  size_t i = 0;
  if (utf[0] == '/') {
    out = "/";
    i = 1;
  }
  bool resolving = true;
  while (i <= utf.size()) {
    size_t j = utf.find('/', i);
    if (j == std::string::npos) j = utf.size();
    std::string comp = utf.substr(i, j - i);
    if (!comp.empty()) {
      std::string dir = out.empty() ? std::string(".") : out;
      std::string cand = out + comp;
      if (resolving && comp != "." && comp != ".." && !StatOf(cand, st)) {
        std::string found = FindNoCase(dir, comp);
        if (!found.empty())
          cand = out + found;
        else
          resolving = false;
      }
      out = cand;
      if (j < utf.size()) out += '/';
    } else if (j < utf.size() && !out.empty() && out.back() != '/') {
      out += '/';
    }
    i = j + 1;
  }
  return out;
}

std::string SpelledSystemPath(std::string_view path) { return SpelledPath(path); }

std::string FromSystemPath(std::string_view path) { return Utf8ToCp1251(path); }

std::string SystemPathAsSpelled(std::string_view Dir, std::string_view Name) {
  std::string d = Dir.empty() ? std::string() : ToSystemPath(Dir);
  if (!d.empty() && d.back() != '/') d += '/';
  return d + Cp1251ToUtf8(Name);
}

bool FileExists(std::string_view path) {
  struct stat st;
  return StatOf(ToSystemPath(path), st) && S_ISREG(st.st_mode);
}
bool DirectoryExists(std::string_view path) {
  struct stat st;
  return StatOf(ToSystemPath(path), st) && S_ISDIR(st.st_mode);
}
bool PathExists(std::string_view path) {
  struct stat st;
  return StatOf(ToSystemPath(path), st);
}
std::vector<bool> FilesExistIn(std::string_view dir, const std::vector<std::string>& names) {
  const FilesInDir f = FindFilesIn(dir, names);
  std::vector<bool> out(names.size());
  for (size_t i = 0; i < names.size(); ++i) out[i] = !f.Found[i].empty();
  return out;
}
FilesInDir FindFilesIn(std::string_view dir, const std::vector<std::string>& names, size_t listed_for) {
  FilesInDir out;
  out.Found.resize(names.size());
  out.Taken.resize(names.size());
  // The folder as spelled first; resolved only when it is not there so,
  // which a name found in it as spelled shows without a look of its own.
  std::string d = dir.empty() ? std::string(".") : SpelledPath(dir);
  if (d.empty()) d.assign(1, '.');
  if (d.back() != '/') d += '/';
  struct stat st;
  // A name there as spelled is settled by its stat, as in ToSystemPath; the
  // folder is listed only for the names that are not, which nearly every
  // call about a map that is there never has.
  std::vector<std::string> exact(names.size()), want(names.size()), best(names.size());
  std::vector<unsigned char> type(names.size(), DT_UNKNOWN);
  std::vector<bool> spelled(names.size(), false), stated(names.size(), false);
  bool list = false;
  const auto look = [&] {
    bool any = false;
    list = false;
    for (size_t i = 0; i < names.size(); ++i) {
      exact[i] = Cp1251ToUtf8(names[i]);
      if (exact[i].empty()) continue;
      if (::lstat((d + exact[i]).c_str(), &st) == 0) {
        any = spelled[i] = stated[i] = true;
        out.Taken[i] = true;
        if (S_ISREG(st.st_mode) || (S_ISLNK(st.st_mode) && StatOf(d + exact[i], st) && S_ISREG(st.st_mode)))
          out.Found[i] = exact[i];
        continue;
      }
      want[i] = UpperCp1251(Utf8ToCp1251(exact[i]));
      list = list || i < listed_for;
    }
    return any;
  };
  if (!look() && !dir.empty() && !(StatOf(d, st) && S_ISDIR(st.st_mode))) {
    std::string found = ToSystemPath(dir);
    if (found.empty()) found.assign(1, '.');
    if (found.back() != '/') found += '/';
    // A folder that is not there under any spelling has nothing to look at.
    if (found != d) {
      d = found;
      look();
    }
  }
  out.Dir = d;
  if (!list) return out;
  const int h = OpenFolder(d);
  if (h < 0) return out;
  // One pass settles the other names: the first in byte order of the
  // entries equal to each ignoring case.
  ForEachEntry(h, [&](std::string_view n, unsigned char t) {
    std::string up;
    for (size_t i = 0; i < names.size(); ++i) {
      if (spelled[i] || exact[i].empty()) continue;
      if (n == exact[i]) {
        spelled[i] = true;
        best[i] = n;
        type[i] = t;
        continue;
      }
      // A Windows-1251 name is never longer than its UTF-8 form.
      if (n.size() < want[i].size()) continue;
      if (up.empty()) up = UpperCp1251(Utf8ToCp1251(n));
      if (up == want[i] && (best[i].empty() || n < best[i])) {
        best[i] = n;
        type[i] = t;
      }
    }
  });
  // The listing tells a plain file on most file systems; a link, or an
  // entry of no known type, is asked after.
  for (size_t i = 0; i < names.size(); ++i)
    if (!stated[i] && !best[i].empty() && (type[i] == DT_REG || ((type[i] == DT_UNKNOWN || type[i] == DT_LNK) &&
                                                   StatOf(d + best[i], st) && S_ISREG(st.st_mode))))
      out.Found[i] = best[i];
  return out;
}
int64_t FileSize(std::string_view path) {
  struct stat st;
  if (!StatOf(ToSystemPath(path), st) || !S_ISREG(st.st_mode)) return -1;
  return int64_t(st.st_size);
}
int64_t FileTime(std::string_view path) {
  struct stat st;
  if (!StatOf(ToSystemPath(path), st)) return -1;
  return int64_t(st.st_mtime);
}

bool CreateDir(std::string_view path) {
  const std::string p = ToSystemPath(path);
  // One there already is an answer (the caller may only want it there).
  return (FileStepAllowed(FileStep::Create, p) && ::mkdir(p.c_str(), 0777) == 0) || (errno == EEXIST ? Fail() : Fail(p));
}
bool RemoveDir(std::string_view path) { return ::rmdir(ToSystemPath(path).c_str()) == 0 || Fail(); }
bool DeleteFile(std::string_view path) {
  std::string p = ToSystemPath(path);
  struct stat st;
  if (StatOf(p, st) && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return Fail();
  }
  return ::unlink(p.c_str()) == 0 || Fail();
}

bool DeleteFilesIn(std::string_view dir, const std::vector<std::string>& names, std::string& SystemDir,
                   bool other_spellings) {
  // A name there as spelled is deleted without a listing; a directory of that
  // name is refused by unlink, as DeleteFile refuses it.
  SystemDir = dir.empty() ? std::string("./") : SpelledPath(dir);
  if (SystemDir.empty()) SystemDir = "./";
  if (SystemDir.back() != '/') SystemDir += '/';
  bool ok = true;
  std::vector<std::string> missing;
  for (const std::string& n : names) {
    if (::unlink((SystemDir + Cp1251ToUtf8(n)).c_str()) == 0) continue;
    if (errno == ENOENT || errno == ENOTDIR)
      missing.push_back(n);
    else if (errno != EISDIR)
      ok = Fail();
  }
  if (missing.empty()) return ok;
  struct stat st;
  if (!other_spellings && StatOf(SystemDir, st) && S_ISDIR(st.st_mode)) return ok;
  const FilesInDir f = FindFilesIn(dir, missing);
  SystemDir = f.Dir;
  for (const std::string& n : f.Found)
    if (!n.empty() && ::unlink((f.Dir + n).c_str()) != 0) ok = Fail();
  return ok;
}

namespace {

// Whether the name stands for something a rename must never replace: a
// folder, a device, a pipe or a socket (a name that is not there, a regular
// file or a symbolic link, which a rename replaces and leaves its target
// alone, may be replaced).
[[nodiscard]] bool NotAFileToReplace(const std::string& SystemPath) {
  struct stat st;
  if (::lstat(SystemPath.c_str(), &st) != 0) return false;
  return !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
}

}  // namespace

namespace {

// A rename onto To that failed: a name taken or a source not there is an
// answer its caller may be asking for (a free name sought, a file moved
// that may be gone), any other failure a refusal.
bool RenameFailed(const std::string& To) { return errno == EEXIST || errno == ENOENT ? Fail() : Fail(To); }

}  // namespace

bool MoveFile(std::string_view from, std::string_view to, bool replace) {
  return MoveSystemFile(ToSystemPath(from), ToSystemPath(to), replace);
}

bool MoveSystemFile(const std::string& f, const std::string& t, bool replace) {
  struct stat st;
  if (!replace) {
    // Onto a free name: the system refuses it when anything is there (a
    // file system that cannot tell is asked before).
    if (!FileStepAllowed(FileStep::Rename, t)) return Fail();
    if (::renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return RenameFailed(t);
    if (::lstat(t.c_str(), &st) == 0) {
      errno = EEXIST;
      return Fail();
    }
    return ::rename(f.c_str(), t.c_str()) == 0 || RenameFailed(t);
  }
  if (!StatOf(f, st)) return Fail();
  if (NotAFileToReplace(t)) {
    errno = EEXIST;
    return Fail();
  }
  return (FileStepAllowed(FileStep::Rename, t) && ::rename(f.c_str(), t.c_str()) == 0) || RenameFailed(t);
}

bool CopyFile(std::string_view from, std::string_view to, bool fail_if_exists) {
  return CopySystemFile(ToSystemPath(from), ToSystemPath(to), fail_if_exists);
}

bool DeleteSystemFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || Fail(); }

namespace {

// The regular file open as In (its stat St) copied to t: into a temporary
// beside the target, renamed into place, so a failed copy never leaves a
// cut target behind. A refusal names the target: the temporary is the
// copy's own affair. In's own position is left as it was.
bool CopyInto(int In, const struct stat& St, const std::string& t, bool fail_if_exists) {
  if (!S_ISREG(St.st_mode)) {
    errno = EISDIR;
    return Fail();
  }
  std::string tmp = t + ".cpy~" + std::to_string(::getpid());
  int out = !FileStepAllowed(FileStep::Create, tmp) ? -1 : ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, St.st_mode & 0777);
  if (out < 0) return Fail(t);
  bool ok = true;
  off_t at = 0;
  while (at < St.st_size) {
    ssize_t n = ::sendfile(out, In, &at, size_t(std::min<off_t>(St.st_size - at, 1 << 30)));
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) errno = EIO;
      ok = Fail(t);
      break;
    }
  }
  if (ok && ::fsync(out) != 0) ok = Fail(t);
  if (::close(out) != 0 && ok) ok = Fail(t);
  if (ok) {
    struct stat tst;
    if ((fail_if_exists && StatOf(t, tst)) || NotAFileToReplace(t)) {
      errno = EEXIST;
      ok = Fail();
    } else if (!FileStepAllowed(FileStep::Rename, t) || ::rename(tmp.c_str(), t.c_str()) != 0) {
      ok = Fail(t);
    }
  }
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

}  // namespace

bool CopySystemFile(const std::string& f, const std::string& t, bool fail_if_exists) {
  int in = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno == ENOENT ? Fail() : Fail(f);
  struct stat st;
  if (::fstat(in, &st) != 0) {
    Fail();
    ::close(in);
    return false;
  }
  const bool ok = CopyInto(in, st, t, fail_if_exists);
  ::close(in);
  return ok;
}

bool CopyOpenFile(const File& from, const std::string& t, bool fail_if_exists) {
  struct stat st;
  if (!from.IsOpen()) {
    errno = EBADF;
    return Fail();
  }
  if (::fstat(from.Fd(), &st) != 0) return Fail();
  return CopyInto(from.Fd(), st, t, fail_if_exists);
}

std::string CurrentDir() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return std::string();
  return FromSystemPath(buf);
}
bool SetCurrentDir(std::string_view path) { return ::chdir(ToSystemPath(path).c_str()) == 0 || Fail(); }

std::string ProgramPath() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return FromSystemPath(std::string_view(buf, size_t(n)));
}
std::string ProgramDir() {
  std::string p = ProgramPath();
  size_t k = p.rfind('/');
  return k == std::string::npos ? std::string(".") : (k == 0 ? std::string("/") : p.substr(0, k));
}
std::string TempDir() {
  const char* t = std::getenv("TMPDIR");
  return FromSystemPath(t && *t ? t : "/tmp");
}

bool MatchMask(std::string_view name, std::string_view mask) {
  if (mask == "*.*" || mask == "*") return true;
  // Iterative wildcard match with backtracking to the last '*'.
  size_t n = 0, m = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || UpperCp1251(mask[m]) == UpperCp1251(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      mark = n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // "name.*" also matches a name without extension, as on Windows.
  if (m + 2 == mask.size() && mask[m] == '.' && mask[m + 1] == '*') return true;
  return m == mask.size();
}

std::vector<DirEntry> ListDirectory(std::string_view dir, std::string_view mask) {
  std::vector<DirEntry> out;
  std::string d = ToSystemPath(dir.empty() ? std::string_view(".") : dir);
  DIR* h = ::opendir(d.c_str());
  if (!h) {
    Fail();
    return out;
  }
  while (dirent* e = ::readdir(h)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string name = FromSystemPath(n);
    if (!MatchMask(name, mask)) continue;
    struct stat st;
    std::string full = d + (d.back() == '/' ? "" : "/") + n;
    if (!StatOf(full, st)) continue;
    DirEntry de;
    de.name = name;
    de.is_dir = S_ISDIR(st.st_mode);
    de.hidden = n[0] == '.';
    de.readonly = ::access(full.c_str(), W_OK) != 0;
    de.size = de.is_dir ? 0 : int64_t(st.st_size);
    de.mtime = int64_t(st.st_mtime);
    out.push_back(std::move(de));
  }
  ::closedir(h);
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

int LastError() { return g_last_error; }

}  // namespace sys
