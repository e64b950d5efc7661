// International domain names on the system's IDN functions (Windows,
// normaliz.dll): IdnToAscii maps and encodes the name; labels already in
// ASCII-compatible form are decoded here and must encode back the same.
//
// IdnToAscii processes names the transitional way: it turns "ß" into "ss",
// "ς" into "σ" and drops the zero-width joiners, so "faß.de" would lead to
// the different host "fass.de". URLs use the non-transitional way, which
// keeps them. A label with "ß" or "ς" is therefore mapped around those
// letters and encoded here; a label with a zero-width joiner or non-joiner is
// refused, because whether it is allowed depends on the letters around it
// (their joining types), which the system does not tell.
#include "common/idn.hpp"

#include <windows.h>

#include <climits>
#include <cstdint>
#include <string_view>

namespace crewdesk::idn {
namespace {

std::optional<std::wstring> breed(const std::string& utf8) {
  if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int grootte = static_cast<int>(utf8.size());
  const int lengte = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), grootte, nullptr, 0);
  if (lengte <= 0) return std::nullopt;
  std::wstring uit(static_cast<std::size_t>(lengte), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), grootte, uit.data(), lengte) != lengte) {
    return std::nullopt;
  }
  return uit;
}

// The names are unassigned-tolerant as UTS #46 is for URLs, and the STD3
// rules (letters, digits, hyphens only) are not applied.
constexpr DWORD idn_vlaggen = IDN_ALLOW_UNASSIGNED;

template <typename Functie>
std::optional<std::wstring> zet_om(Functie functie, const std::wstring& invoer) {
  const int grootte = static_cast<int>(invoer.size());
  const int lengte = functie(idn_vlaggen, invoer.data(), grootte, nullptr, 0);
  if (lengte <= 0) return std::nullopt;
  std::wstring uit(static_cast<std::size_t>(lengte), L'\0');
  if (functie(idn_vlaggen, invoer.data(), grootte, uit.data(), lengte) != lengte) return std::nullopt;
  return uit;
}

bool starts_with_ace_prefix(std::wstring_view label) {
  return label.size() >= 4 && (label[0] == L'x' || label[0] == L'X') && (label[1] == L'n' || label[1] == L'N') &&
         label[2] == L'-' && label[3] == L'-';
}

std::optional<std::wstring> naar_ascii_breed(const std::wstring& domein) {
  auto ascii = zet_om(IdnToAscii, domein);
  if (!ascii) return std::nullopt;
  for (wchar_t& c : *ascii) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return ascii;
}


constexpr wchar_t scherpe_s = 0x00DF;
constexpr wchar_t slot_sigma = 0x03C2;
constexpr wchar_t zwnj = 0x200C;
constexpr wchar_t zwj = 0x200D;

bool is_afwijkend(wchar_t c) { return c == scherpe_s || c == slot_sigma; }

// The label separators UTS #46 maps to a full stop.
bool is_punt(wchar_t c) { return c == L'.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61; }

std::optional<std::u32string> code_punten(std::wstring_view tekst) {
  std::u32string uit;
  for (std::size_t i = 0; i < tekst.size(); ++i) {
    const auto c = static_cast<char32_t>(tekst[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < tekst.size() && tekst[i + 1] >= 0xDC00 && tekst[i + 1] <= 0xDFFF) {
      uit.push_back(0x10000 + ((c - 0xD800) << 10U) + (static_cast<char32_t>(tekst[i + 1]) - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return std::nullopt;
    } else {
      uit.push_back(c);
    }
  }
  return uit;
}

// Punycode (RFC 3492).
constexpr std::uint32_t basis = 36, t_min = 1, t_max = 26, skew = 38, damp = 700;

std::uint32_t aanpassing(std::uint32_t delta, std::uint32_t aantal, bool eerste) {
  delta = eerste ? delta / damp : delta / 2;
  delta += delta / aantal;
  std::uint32_t k = 0;
  while (delta > ((basis - t_min) * t_max) / 2) {
    delta /= basis - t_min;
    k += basis;
  }
  return k + (basis - t_min + 1) * delta / (delta + skew);
}

std::uint32_t drempel(std::uint32_t k, std::uint32_t bias) {
  return k <= bias ? t_min : (k >= bias + t_max ? t_max : k - bias);
}

// The encoded form of a label that is not all ASCII, with its prefix.
std::optional<std::wstring> punycode(const std::u32string& invoer) {
  const auto cijfer = [](std::uint32_t d) { return static_cast<wchar_t>(d < 26 ? L'a' + d : L'0' + (d - 26)); };
  std::wstring uit;
  for (const char32_t c : invoer) {
    if (c < 0x80) uit.push_back(static_cast<wchar_t>(c));
  }
  const auto basislengte = static_cast<std::uint32_t>(uit.size());
  if (basislengte > 0) uit.push_back(L'-');
  std::uint32_t n = 0x80, delta = 0, bias = 72, verwerkt = basislengte;
  const auto totaal = static_cast<std::uint32_t>(invoer.size());
  while (verwerkt < totaal) {
    std::uint32_t m = UINT32_MAX;
    for (const char32_t c : invoer) {
      if (c >= n && c < m) m = c;
    }
    if ((m - n) > (UINT32_MAX - delta) / (verwerkt + 1)) return std::nullopt;
    delta += (m - n) * (verwerkt + 1);
    n = m;
    for (const char32_t c : invoer) {
      if (c < n && ++delta == 0) return std::nullopt;
      if (c != n) continue;
      std::uint32_t q = delta;
      for (std::uint32_t k = basis;; k += basis) {
        const std::uint32_t t = drempel(k, bias);
        if (q < t) break;
        uit.push_back(cijfer(t + (q - t) % (basis - t)));
        q = (q - t) / (basis - t);
      }
      uit.push_back(cijfer(q));
      bias = aanpassing(delta, verwerkt + 1, verwerkt == basislengte);
      delta = 0;
      ++verwerkt;
    }
    ++delta;
    ++n;
  }
  return L"xn--" + uit;
}

// The label a Punycode text (without its prefix) stands for, as UTF-16.
std::optional<std::wstring> uit_punycode(std::wstring_view tekst) {
  std::u32string uit;
  const std::size_t streep = tekst.rfind(L'-');
  std::size_t positie = 0;
  if (streep != std::wstring_view::npos) {
    for (std::size_t i = 0; i < streep; ++i) {
      if (tekst[i] >= 0x80) return std::nullopt;
      uit.push_back(static_cast<char32_t>(tekst[i]));
    }
    positie = streep + 1;
  }
  const auto waarde = [](wchar_t c) -> std::optional<std::uint32_t> {
    if (c >= L'a' && c <= L'z') return static_cast<std::uint32_t>(c - L'a');
    if (c >= L'A' && c <= L'Z') return static_cast<std::uint32_t>(c - L'A');
    if (c >= L'0' && c <= L'9') return static_cast<std::uint32_t>(c - L'0' + 26);
    return std::nullopt;
  };
  std::uint32_t n = 0x80, i = 0, bias = 72;
  while (positie < tekst.size()) {
    const std::uint32_t oud = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = basis;; k += basis) {
      if (positie >= tekst.size()) return std::nullopt;
      const auto cijfer = waarde(tekst[positie++]);
      if (!cijfer || *cijfer > (UINT32_MAX - i) / w) return std::nullopt;
      i += *cijfer * w;
      const std::uint32_t t = drempel(k, bias);
      if (*cijfer < t) break;
      if (w > UINT32_MAX / (basis - t)) return std::nullopt;
      w *= basis - t;
    }
    const auto aantal = static_cast<std::uint32_t>(uit.size() + 1);
    bias = aanpassing(i - oud, aantal, oud == 0);
    if (i / aantal > UINT32_MAX - n) return std::nullopt;
    n += i / aantal;
    i %= aantal;
    if (n < 0x80 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    uit.insert(uit.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  if (uit.empty()) return std::nullopt;
  std::wstring utf16;
  for (const char32_t c : uit) {
    if (c >= 0x10000) {
      utf16.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10U)));
      utf16.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FFU)));
    } else {
      utf16.push_back(static_cast<wchar_t>(c));
    }
  }
  return utf16;
}

// A label with "ß" or "ς": the pieces between them are mapped by the system
// (case, width, normal form), the letters themselves are kept.
std::optional<std::wstring> afwijkend_label_naar_ascii(std::wstring_view label) {
  std::wstring gemapt;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= label.size(); ++i) {
    if (i < label.size() && !is_afwijkend(label[i])) continue;
    if (i > begin) {
      const auto ascii = naar_ascii_breed(std::wstring(label.substr(begin, i - begin)));
      if (!ascii) return std::nullopt;
      const auto stuk = starts_with_ace_prefix(*ascii) ? uit_punycode(std::wstring_view(*ascii).substr(4)) : ascii;
      if (!stuk || stuk->find(L'.') != std::wstring::npos) return std::nullopt;
      gemapt += *stuk;
    }
    if (i < label.size()) gemapt.push_back(label[i]);
    begin = i + 1;
  }
  const auto punten = code_punten(gemapt);
  if (!punten) return std::nullopt;
  return punycode(*punten);
}

std::optional<std::wstring> domein_naar_ascii(const std::wstring& domein) {
  if (domein.find(zwj) != std::wstring::npos || domein.find(zwnj) != std::wstring::npos) return std::nullopt;
  bool afwijkend = false;
  for (const wchar_t c : domein) afwijkend = afwijkend || is_afwijkend(c);
  if (!afwijkend) return naar_ascii_breed(domein);

  std::wstring uit;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= domein.size(); ++i) {
    if (i < domein.size() && !is_punt(domein[i])) continue;
    const std::wstring_view label = std::wstring_view(domein).substr(begin, i - begin);
    if (label.find_first_of(L"\u00DF\u03C2") != std::wstring_view::npos) {
      const auto ascii = afwijkend_label_naar_ascii(label);
      if (!ascii) return std::nullopt;
      uit += *ascii;
    } else if (!label.empty()) {
      const auto ascii = naar_ascii_breed(std::wstring(label));
      if (!ascii) return std::nullopt;
      uit += *ascii;
    }
    if (i < domein.size()) uit.push_back(L'.');
    begin = i + 1;
  }
  return uit;
}

// A label in ASCII-compatible form must decode and encode back to itself.
// (Decoded here: the system's IdnToUnicode refuses labels with "ß" or "ς".)
bool ace_label_round_trips(std::wstring_view label) {
  const auto unicode = uit_punycode(label.substr(4));
  if (!unicode) return false;
  const auto weer = domein_naar_ascii(*unicode);
  return weer && *weer == label;
}

}  // namespace

std::optional<std::string> naar_ascii(const std::string& domein) {
  const auto invoer = breed(domein);
  if (!invoer) return std::nullopt;
  const auto ascii = domein_naar_ascii(*invoer);
  if (!ascii) return std::nullopt;

  std::string uit;
  uit.reserve(ascii->size());
  std::wstring_view rest = *ascii;
  for (;;) {
    const std::size_t punt = rest.find(L'.');
    const std::wstring_view label = rest.substr(0, punt);
    if (starts_with_ace_prefix(label) && !ace_label_round_trips(label)) return std::nullopt;
    if (punt == std::wstring_view::npos) break;
    rest.remove_prefix(punt + 1);
  }
  for (const wchar_t c : *ascii) {
    // The ASCII form holds ASCII only; anything else is no answer to trust.
    if (c > 0x7F) return std::nullopt;
    uit.push_back(static_cast<char>(c));
  }
  return uit;
}

}  // namespace crewdesk::idn
