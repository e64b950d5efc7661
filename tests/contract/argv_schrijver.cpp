// A tiny program for the detached-start cases: writes every argument after
// the first to the file the first names, each followed by a NUL byte, and
// puts the file in place only once it is whole.
//
// Standard library only, and on Windows the wide entry point: the arguments
// are read as UTF-16 and written as UTF-8, so that non-ASCII arrives as it
// was given (the narrow main would see them in the ANSI code page).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

int schrijf(const std::filesystem::path& uit, const std::vector<std::string>& argumenten) {
  std::filesystem::path deel = uit;
  deel += ".deel";
  {
    std::ofstream f(deel, std::ios::binary);
    for (const auto& a : argumenten) {
      f << a;
      f.put('\0');
    }
    if (!f) return 1;
  }
  std::error_code fout;
  std::filesystem::rename(deel, uit, fout);
  return fout ? 1 : 0;
}

}  // namespace

#ifdef _WIN32

namespace {

// UTF-16 to UTF-8; nothing when the text is not valid UTF-16.
bool als_utf8(const wchar_t* tekst, std::string& uit) {
  uit.clear();
  if (*tekst == L'\0') return true;
  const int lengte = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, tekst, -1, nullptr, 0, nullptr, nullptr);
  if (lengte <= 0) return false;
  uit.resize(static_cast<std::size_t>(lengte));
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, tekst, -1, uit.data(), lengte, nullptr, nullptr) != lengte) {
    return false;
  }
  uit.pop_back();  // the terminating NUL
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: contract_argv_schrijver OUTPUT [ARGUMENT...]\n");
    return 2;
  }
  std::vector<std::string> argumenten;
  for (int i = 2; i < argc; ++i) {
    std::string a;
    if (!als_utf8(argv[i], a)) {
      std::fprintf(stderr, "contract_argv_schrijver: argument %d is not valid UTF-16\n", i);
      return 1;
    }
    argumenten.push_back(std::move(a));
  }
  return schrijf(std::filesystem::path(argv[1]), argumenten);
}

#else

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT [ARGUMENT...]\n", argc > 0 ? argv[0] : "contract_argv_schrijver");
    return 2;
  }
  return schrijf(std::filesystem::path(argv[1]), std::vector<std::string>(argv + 2, argv + argc));
}

#endif
