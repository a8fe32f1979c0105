// Writes the key summary "Hot_Keys.txt" (the map window's keys, one a line,
// Windows-1251 with CR LF line ends) to the file named by its argument: the
// build puts it next to the program, where F1 looks for it.
#include <cstdio>
#include <fstream>

#include "landscribe/app/commands/HotKeysList.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_hot_keys FILE\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  for (const char* line : kHotKeysLines) out << line << "\r\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "write_hot_keys: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
