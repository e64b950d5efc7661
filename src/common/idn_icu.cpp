// International domain names on libidn2 and ICU (Linux).
#include "common/idn.hpp"

#include <idn2.h>
#include <unicode/uidna.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace crewdesk::idn {
namespace {

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && (label[0] == 'x' || label[0] == 'X') && (label[1] == 'n' || label[1] == 'N') &&
         label[2] == '-' && label[3] == '-';
}

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }  // NOLINT: libidn2 allocates with malloc
};
using IdnString = std::unique_ptr<char, FreeDeleter>;

std::optional<std::string> idn_to_ascii(const std::string& domain) {
  char* out = nullptr;
  const int rc = idn2_to_ascii_8z(domain.c_str(), &out, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
  const IdnString owned(out);
  if (rc != IDN2_OK || owned == nullptr) return std::nullopt;
  return std::string(owned.get());
}

// A label written in its ASCII-compatible form must decode to a label that
// encodes back to the same text; anything else (bad Punycode, a disallowed
// or unnormalised character) is not a valid name.
bool ace_label_round_trips(std::string_view label) {
  const std::string text(label);
  char* decoded = nullptr;
  const int rc = idn2_to_unicode_8z8z(text.c_str(), &decoded, 0);
  const IdnString owned(decoded);
  if (rc != IDN2_OK || owned == nullptr) return false;
  const auto again = idn_to_ascii(owned.get());
  return again && *again == text;
}

// The URL Standard's domain to ASCII is UTS #46 processing, which accepts
// names that IDNA2008 refuses (symbols such as U+2603 among them). libidn2
// checks by IDNA2008; a name it refuses is read again by ICU's UTS #46, with
// the standard's settings: hyphens and DNS lengths are not checked.
std::optional<std::string> uts46_to_ascii(const std::string& domain) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UIDNA, decltype(&uidna_close)> idna(
      uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status),
      &uidna_close);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out(domain.size() * 4 + 64, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t length = uidna_nameToASCII_UTF8(idna.get(), domain.data(), static_cast<int32_t>(domain.size()),
                                                out.data(), static_cast<int32_t>(out.size()), &info, &status);
  constexpr std::uint32_t not_checked = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                        UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                        UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  if (U_FAILURE(status) || (info.errors & ~not_checked) != 0U) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::optional<std::string> idna2008_to_ascii(const std::string& domain) {
  auto ascii = idn_to_ascii(domain);
  if (!ascii) return std::nullopt;
  std::string_view rest = *ascii;
  for (;;) {
    const std::size_t dot = rest.find('.');
    const std::string_view label = rest.substr(0, dot);
    if (starts_with_ace_prefix(label) && !ace_label_round_trips(label)) return std::nullopt;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return ascii;
}

}  // namespace

std::optional<std::string> naar_ascii(const std::string& domein) {
  if (auto ascii = idna2008_to_ascii(domein)) return ascii;
  return uts46_to_ascii(domein);
}

}  // namespace crewdesk::idn
