// A tiny program for the detached-start cases: writes every argument after
// the first to the file the first names, each followed by a NUL byte, and
// puts the file in place only once it is whole.
//
// Standard library only. A Windows build needs a wide entry point (wmain)
// converting to UTF-8, so that non-ASCII arguments arrive as they were given.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT [ARGUMENT...]\n", argc > 0 ? argv[0] : "contract_argv_schrijver");
    return 2;
  }
  const std::filesystem::path uit = std::filesystem::path(argv[1]);
  std::filesystem::path deel = uit;
  deel += ".deel";
  {
    std::ofstream f(deel, std::ios::binary);
    for (int i = 2; i < argc; ++i) {
      f << argv[i];
      f.put('\0');
    }
    if (!f) return 1;
  }
  std::error_code fout;
  std::filesystem::rename(deel, uit, fout);
  return fout ? 1 : 0;
}
