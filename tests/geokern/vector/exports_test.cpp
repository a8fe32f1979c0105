/*
 * Checks which functions the built shared library exports, from two sides. The fixture opens the
 * library once for its tests and looks up known names with dlsym, while ExportedFunctions parses
 * the ELF file itself and so also finds names that nobody listed. Both get the file from
 * LibraryPath.
 */
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/sys/file.h"

namespace {

// Falls back to the current directory when LS_BIN_DIR is unset. The path always contains a slash,
// so dlopen opens that very file instead of searching the library path.
std::string LibraryPath() {
  const char* bin = std::getenv("LS_BIN_DIR");
  return std::string(bin ? bin : ".") + "/libgeokern.so";
}

// The shared library is loaded by name, as a program binding it would, and
// every exported function is found under both of its names at one address.
class Exports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    handle_ = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  static void TearDownTestSuite() {
    // The handle is null when loading failed, and the tear-down must not pass that to dlclose.
    if (handle_) dlclose(handle_);
  }
  static void* handle_;
};
void* Exports::handle_ = nullptr;

TEST_F(Exports, FamiliesUnderBothNames) {
  const char* names[] = {"CreateII64", "FreeII64", "ClearII64", "InsertII64", "FindII64",         "DeleteII64",
                         "CountII64",  "CreateSI", "FreeSI",    "ClearSI",    "InsertSI",         "FindSI",
                         "DeleteSI",   "CountSI",  "ExecuteOsCommand"};
  for (const char* n : names) {
    void* plain = dlsym(handle_, n);
    void* under = dlsym(handle_, (std::string("_") + n).c_str());
    // Two failed lookups would both be null and compare equal, so the plain name is first required
    // to exist.
    EXPECT_NE(plain, nullptr) << n;
    EXPECT_EQ(plain, under) << n;
  }
  // A library function works when reached by name.
  using Create = void* (*)();
  using Insert = bool (*)(void*, int64_t, int32_t);
  using Count = int32_t (*)(void*);
  using Free = void (*)(void*);
  // dlsym returns untyped addresses, so the function types above must match the exports by hand.
  // Mixing both spellings on one handle shows that they share the same index.
  void* h = reinterpret_cast<Create>(dlsym(handle_, "_CreateII64"))();
  EXPECT_TRUE(reinterpret_cast<Insert>(dlsym(handle_, "InsertII64"))(h, 1, 2));
  EXPECT_EQ(reinterpret_cast<Count>(dlsym(handle_, "_CountII64"))(h), 1);
  reinterpret_cast<Free>(dlsym(handle_, "FreeII64"))(h);
}

// The exported functions of the file's dynamic symbol table, name to address.
std::map<std::string, uint64_t> ExportedFunctions(const std::string& path) {
  std::map<std::string, uint64_t> out;
  std::string elf;
  // A failure to read or recognise the file gives an empty map, which the caller has to treat as
  // an error.
  if (!sys::ReadWholeFile(path, elf) || elf.size() < sizeof(Elf64_Ehdr)) return out;
  Elf64_Ehdr eh;
  std::memcpy(&eh, elf.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return out;
  auto section = [&](size_t i) {
    // An index out of range, or a header running past the end of the file, yields a zeroed header,
    // whose type is not SHT_DYNSYM and whose size is 0.
    Elf64_Shdr sh{};
    size_t off = eh.e_shoff + i * sizeof(Elf64_Shdr);
    if (i < eh.e_shnum && off + sizeof sh <= elf.size()) std::memcpy(&sh, elf.data() + off, sizeof sh);
    return sh;
  };
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh = section(i);
    if (sh.sh_type != SHT_DYNSYM) continue;
    // For a dynamic symbol table sh_link is the index of the string table that holds its names.
    Elf64_Shdr str = section(sh.sh_link);
    if (sh.sh_offset + sh.sh_size > elf.size() || str.sh_offset + str.sh_size > elf.size()) break;
    for (size_t k = 0; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym sym;
      // Copied out because the bytes of a string need not be aligned for the structure.
      std::memcpy(&sym, elf.data() + sh.sh_offset + k * sizeof sym, sizeof sym);
      // Undefined entries are functions the library imports, not ones it offers.
      if (sym.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(sym.st_info) != STT_FUNC) continue;
      if (ELF64_ST_BIND(sym.st_info) == STB_LOCAL || sym.st_name >= str.sh_size) continue;
      out[std::string(elf.data() + str.sh_offset + sym.st_name)] = sym.st_value;
    }
  }
  return out;
}

// Whatever families the library holds, it exports plain C names only, each
// twice at one address, except the one underscore-only name _CreateArc.
TEST(ExportTable, OnlyPairedPlainNames) {
  auto funcs = ExportedFunctions(LibraryPath());
  ASSERT_FALSE(funcs.empty());
  for (const auto& [name, addr] : funcs) {
    // rfind at position 0 tests for a prefix. These start-up and shut-down functions come from the
    // toolchain and have no twin.
    if (name.rfind("_init", 0) == 0 || name.rfind("_fini", 0) == 0) continue;
    EXPECT_NE(name.rfind("_Z", 0), 0u) << "C++ name exported: " << name;
    if (name == "_CreateArc") {
      EXPECT_EQ(funcs.count("CreateArc"), 0u);
      continue;
    }
    // Drops or adds one underscore: _CreateSI looks for CreateSI and the reverse. As the loop
    // visits both spellings, a name exported in one form alone fails whichever form it is.
    std::string twin = name[0] == '_' ? name.substr(1) : "_" + name;
    auto it = funcs.find(twin);
    ASSERT_NE(it, funcs.end()) << name << " has no twin " << twin;
    EXPECT_EQ(it->second, addr) << name;
  }
}

}  // namespace
