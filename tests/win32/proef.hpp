// A tiny harness for the Windows test programs: checks record their case and
// place, and the program's exit status says whether any failed. (The test
// programs run under Wine as plain console programs; their output is the
// test log.)
#pragma once

#include <cstdio>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace crewdesk::proef {

// Counts failed checks from any thread. Each failure is printed at once with its case, file and
// line, and the final count decides the exit code.
class Verslag {
 public:
  void fout(const std::string& geval, const char* bestand, int regel, const std::string& tekst) {
    // One lock covers both the counter and the print, so failure lines from the loop thread and
    // the worker thread never interleave.
    std::lock_guard lock(mutex_);
    ++fouten_;
    std::fprintf(stderr, "FOUT [%s] %s:%d: %s\n", geval.c_str(), bestand, regel, tekst.c_str());
    // Flushing at once keeps the line in the log even if the process ends abruptly right after.
    std::fflush(stderr);
  }
  int fouten() const {
    std::lock_guard lock(mutex_);
    return fouten_;
  }

 private:
  // Declared mutable so that the const fouten() can still lock it.
  mutable std::mutex mutex_;
  int fouten_ = 0;
};

// A single function-local static shared by all checks; since C++11 its first initialisation is
// thread-safe.
inline Verslag& verslag() {
  static Verslag v;
  return v;
}

// The fallback for any value that has a stream operator.
template <typename T>
std::string als_tekst(const T& waarde) {
  std::ostringstream s;
  s << waarde;
  return s.str();
}

// Sizes print as width x height, for example 320x240, and positions as x,y, for example 40,50.
inline std::string als_tekst(const FysiekeGrootte& g) {
  return std::to_string(g.breedte) + "x" + std::to_string(g.hoogte);
}
inline std::string als_tekst(const FysiekePositie& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// An empty optional prints as (niets); a filled one goes through the overload that matches its
// value.
template <typename T>
std::string als_tekst(const std::optional<T>& waarde) {
  return waarde ? als_tekst(*waarde) : std::string("(niets)");
}

}  // namespace crewdesk::proef

// `geval` names the case (a std::string in scope).
#define PROEF_WAAR(uitdrukking)                                                                        \
  do {                                                                                                 \
    if (!(uitdrukking)) ::crewdesk::proef::verslag().fout(geval, __FILE__, __LINE__, #uitdrukking);    \
  } while (false)

// Each argument is evaluated exactly once into a reference, so an expression with side effects
// runs only once. On a mismatch, the log shows the source text of both expressions followed by
// both values.
#define PROEF_GELIJK(a, b)                                                                             \
  do {                                                                                                 \
    const auto& proef_a_ = (a);                                                                        \
    const auto& proef_b_ = (b);                                                                        \
    if (!(proef_a_ == proef_b_)) {                                                                     \
      ::crewdesk::proef::verslag().fout(geval, __FILE__, __LINE__,                                     \
                                        std::string(#a " == " #b ": ") +                               \
                                            ::crewdesk::proef::als_tekst(proef_a_) + " vs " +          \
                                            ::crewdesk::proef::als_tekst(proef_b_));                   \
    }                                                                                                  \
  } while (false)
