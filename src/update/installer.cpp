/*
 * Recognises a verified download by its leading bytes, checks that kind against the target system,
 * and builds an Installatieplan: the fixed file name, the program to start, its argument list and,
 * on Windows, the command-line text. plan_installatie first requires an absolute folder, then
 * classifies the bytes. A zip is resolved once through the ZipLezer to the installer inside it,
 * and that inner kind must be allowed too. NSIS and the Linux executables share nsis_argumenten,
 * while MSI runs through msiexec by a full path built from SYSTEMROOT. Two quoting routines serve
 * two parsers: the C runtime's rules for an executable, and doubled quotes for msiexec.
 */
#include "update/installer.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "update/zip_installer.hpp"

namespace crewdesk {
namespace {

using Magic = std::span<const std::uint8_t>;

// True only when `bytes` is at least as long as the signature and matches it byte for byte, so an
// input shorter than the signature, including an empty one, never matches.
bool starts_with(std::span<const std::byte> bytes, Magic magic) {
  return bytes.size() >= magic.size() &&
         std::equal(magic.begin(), magic.end(), bytes.begin(),
                    [](std::uint8_t m, std::byte b) { return std::byte{m} == b; });
}

// None of these signatures is a prefix of another, so the order in which herken_bestandssoort
// tests them does not change its result.
constexpr std::array<std::uint8_t, 2> mz = {'M', 'Z'};
constexpr std::array<std::uint8_t, 8> compound_document = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::array<std::uint8_t, 4> zip_local = {'P', 'K', 0x03, 0x04};
constexpr std::array<std::uint8_t, 4> zip_empty = {'P', 'K', 0x05, 0x06};
constexpr std::array<std::uint8_t, 4> zip_spanned = {'P', 'K', 0x07, 0x08};
constexpr std::array<std::uint8_t, 4> elf = {0x7F, 'E', 'L', 'F'};
constexpr std::array<std::uint8_t, 2> shebang = {'#', '!'};

// These names come from this code alone, so nothing in the download decides what the file is
// called.
constexpr std::string_view nsis_bestandsnaam = "installer.exe";
constexpr std::string_view msi_bestandsnaam = "installer.msi";
constexpr std::string_view linux_bestandsnaam = "crewdesk-installer.run";

void append_all(std::vector<std::string>& out, std::span<const std::string> more) {
  out.insert(out.end(), more.begin(), more.end());
}

// Paths travel as UTF-8 text; the Windows side widens them when it starts the process.
std::string utf8_path(const std::filesystem::path& path) {
  // u8string returns char8_t text in C++20 and char text in C++17; copying through iterators
  // builds a std::string in either case.
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Characters after which the Windows parsers would split or unquote.
bool needs_quotes(std::string_view argument) {
  // An empty argument is quoted as well, because otherwise it would disappear when the line is
  // split again.
  return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

// The C runtime's rule: backslashes are literal except before a quote, where
// each pair stands for one backslash and an odd one escapes the quote.
void append_crt_quoted(std::string& out, std::string_view argument) {
  if (!needs_quotes(argument)) {
    out += argument;
    return;
  }
  // Example: `say "hi"` becomes `"say \"hi\""`, and `C:\my dir\` becomes `"C:\my dir\\"`, where
  // the trailing backslash is doubled by the line after the loop.
  out += '"';
  // A run of backslashes is held back until the next character shows whether it comes before a
  // quote and must be doubled.
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');  // the closing quote must stay a quote
  out += '"';
}

// msiexec's rule: inside quotes a quote is written twice.
void append_msi_quoted(std::string& out, std::string_view text) {
  // The text is always wrapped in quotes, even when it needs none; for example, `a"b` becomes
  // `"a""b"`.
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

bool is_property_name(std::string_view name) {
  // A property name must start with a letter or underscore, followed only by letters, digits,
  // underscores and dots. "LAUNCHAPPARGS" qualifies, but "/x" does not, so "/x=y" is treated as a
  // plain argument.
  if (name.empty() || !(is_ascii_letter(name.front()) || name.front() == '_')) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '.'; });
}

}  // namespace

// Eight bytes cover the longest signature. A one-byte or empty input matches nothing and yields
// onbekend.
Bestandssoort herken_bestandssoort(std::span<const std::byte> begin) {
  if (starts_with(begin, mz)) return Bestandssoort::nsis;
  if (starts_with(begin, compound_document)) return Bestandssoort::msi;
  if (starts_with(begin, zip_local) || starts_with(begin, zip_empty) || starts_with(begin, zip_spanned)) {
    return Bestandssoort::zip;
  }
  if (starts_with(begin, elf)) return Bestandssoort::elf;
  if (starts_with(begin, shebang)) return Bestandssoort::script;
  return Bestandssoort::onbekend;
}

bool soort_toegestaan(Bestandssoort soort, std::string_view doel_os) {
  switch (soort) {
    case Bestandssoort::nsis:
    case Bestandssoort::msi:
      return doel_os == "windows";
    case Bestandssoort::elf:
    case Bestandssoort::script:
      return doel_os == "linux";
    case Bestandssoort::zip:
      return doel_os == "windows" || doel_os == "linux";
    case Bestandssoort::onbekend:
      return false;
  }
  // This line is reached only for a value outside the listed enumerators.
  return false;
}

std::vector<std::string> nsis_argumenten(InstallatieModus modus,
                                         std::span<const std::string> programma_argumenten,
                                         std::span<const std::string> installer_argumenten) {
  // basic_ui adds no mode arguments. Example: quiet with program arguments {"-x"} and installer
  // arguments {"/D"} gives {"/S","/R","/UPDATE","/ARGS","-x","/D"}.
  std::vector<std::string> argumenten;
  switch (modus) {
    case InstallatieModus::basic_ui:
      break;
    case InstallatieModus::quiet:
      argumenten = {"/S", "/R"};
      break;
    case InstallatieModus::passive:
      argumenten = {"/P", "/R"};
      break;
  }
  argumenten.emplace_back("/UPDATE");
  argumenten.emplace_back("/ARGS");
  append_all(argumenten, programma_argumenten);
  append_all(argumenten, installer_argumenten);
  return argumenten;
}

std::vector<std::string> msi_argumenten(InstallatieModus modus, std::string_view pakket,
                                        std::span<const std::string> programma_argumenten,
                                        std::span<const std::string> installer_argumenten) {
  std::string modus_argument;
  switch (modus) {
    case InstallatieModus::basic_ui:
      modus_argument = "/qb+";
      break;
    case InstallatieModus::quiet:
      modus_argument = "/quiet";
      break;
    case InstallatieModus::passive:
      modus_argument = "/passive";
      break;
  }
  // The relaunched program gets its arguments back as one command line, so
  // the value is that command line; msiexec's quoting is added when joining.
  std::vector<std::string> argumenten = {
      "/i", std::string(pakket), modus_argument, "/promptrestart", "AUTOLAUNCHAPP=True",
      "LAUNCHAPPARGS=" + windows_opdrachtregel(programma_argumenten)};
  append_all(argumenten, installer_argumenten);
  return argumenten;
}

std::optional<std::string> msiexec_pad(std::optional<std::string_view> systemroot) {
  if (!systemroot) return std::nullopt;
  std::string_view root = *systemroot;
  const auto is_separator = [](char c) { return c == '\\' || c == '/'; };
  // A relative value such as "Windows" or a UNC value such as "\\srv\share" fails this drive
  // check.
  if (root.size() < 3 || !is_ascii_letter(root[0]) || root[1] != ':' || !is_separator(root[2])) {
    return std::nullopt;
  }
  // Only characters a Windows folder name can hold; a quote or a control
  // character could not be passed on safely as part of a command.
  const bool plain = std::none_of(root.begin() + 2, root.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
  });
  // Because the scan starts at index 2, the drive's own colon is allowed, while a later one, as in
  // "C:\a:b", rejects the path.
  if (!plain) return std::nullopt;
  while (root.size() > 2 && is_separator(root.back())) root.remove_suffix(1);
  // Trailing separators are stripped first. "C:\Windows\" gives "C:\Windows\System32\msiexec.exe",
  // and "C:\" shrinks to "C:" and gives "C:\System32\msiexec.exe".
  return std::string(root) + "\\System32\\msiexec.exe";
}

// Arguments are joined with single spaces. An empty list gives an empty line, and an empty
// argument is written as "" so that it is kept.
std::string windows_opdrachtregel(std::span<const std::string> argumenten) {
  std::string line;
  for (const auto& argument : argumenten) {
    if (!line.empty()) line += ' ';
    append_crt_quoted(line, argument);
  }
  return line;
}

std::string msiexec_opdrachtregel(std::span<const std::string> argumenten) {
  std::string line;
  bool first = true;
  for (const std::string_view argument : argumenten) {
    if (!first) line += ' ';
    first = false;
    const auto equals = argument.find('=');
    const bool property = equals != std::string_view::npos && is_property_name(argument.substr(0, equals));
    // Only the value part is quoted, so msiexec still sees NAME= in front. Example:
    // LAUNCHAPPARGS=-a "b c" becomes LAUNCHAPPARGS="-a ""b c""".
    if (property) {
      const auto value = argument.substr(equals + 1);
      line += argument.substr(0, equals + 1);
      if (needs_quotes(value)) {
        append_msi_quoted(line, value);
      } else {
        line += value;
      }
    } else if (needs_quotes(argument)) {
      append_msi_quoted(line, argument);
    } else {
      line += argument;
    }
  }
  return line;
}

std::optional<Installatieplan> plan_installatie(std::span<const std::byte> geverifieerd,
                                                std::string_view doel_os, InstallatieModus modus,
                                                std::span<const std::string> programma_argumenten,
                                                std::span<const std::string> installer_argumenten,
                                                const std::filesystem::path& map,
                                                std::optional<std::string_view> systemroot) {
  // For a download held in memory, the whole buffer serves as the leading bytes, and the zip
  // reader reads that same buffer.
  return plan_installatie(
      geverifieerd, [geverifieerd](std::string_view os) { return installer_uit_zip(geverifieerd, os); }, doel_os,
      modus, programma_argumenten, installer_argumenten, map, systemroot);
}

std::optional<Installatieplan> plan_installatie(std::span<const std::byte> begin, const ZipLezer& lees_zip,
                                                std::string_view doel_os, InstallatieModus modus,
                                                std::span<const std::string> programma_argumenten,
                                                std::span<const std::string> installer_argumenten,
                                                const std::filesystem::path& map,
                                                std::optional<std::string_view> systemroot) {
  // A bare file name would let the system search for the program to start.
  if (!map.is_absolute()) return std::nullopt;

  Installatieplan plan;
  Bestandssoort soort = herken_bestandssoort(begin);
  if (!soort_toegestaan(soort, doel_os)) return std::nullopt;
  // A zip is opened only after its own kind has passed the check. The installer taken from it must
  // pass again, and a zip found inside is refused by the switch below.
  if (soort == Bestandssoort::zip) {
    // An empty ZipLezer cannot read the archive, so a zip without one yields no plan.
    auto uit_zip = lees_zip ? lees_zip(doel_os) : std::nullopt;
    if (!uit_zip || !soort_toegestaan(uit_zip->soort, doel_os)) return std::nullopt;
    soort = uit_zip->soort;
    plan.uit_zip = true;
    plan.inhoud_uit_zip = std::move(uit_zip->inhoud);
  }

  switch (soort) {
    case Bestandssoort::nsis:
      plan.soort = InstallerSoort::nsis;
      plan.bestandsnaam = nsis_bestandsnaam;
      // Since `map` is absolute, the program is a full path, and the same name is the one the
      // caller writes the file under.
      plan.programma = utf8_path(map / plan.bestandsnaam);
      plan.argumenten = nsis_argumenten(modus, programma_argumenten, installer_argumenten);
      plan.windows_parameters = windows_opdrachtregel(plan.argumenten);
      break;
    case Bestandssoort::msi: {
      auto msiexec = msiexec_pad(systemroot);
      if (!msiexec) return std::nullopt;
      plan.soort = InstallerSoort::msi;
      plan.bestandsnaam = msi_bestandsnaam;
      plan.programma = std::move(*msiexec);
      // The MSI package is not started itself; its full path goes to msiexec as the argument after
      // "/i".
      plan.argumenten = msi_argumenten(modus, utf8_path(map / plan.bestandsnaam), programma_argumenten,
                                       installer_argumenten);
      plan.windows_parameters = msiexec_opdrachtregel(plan.argumenten);
      break;
    }
    case Bestandssoort::elf:
    case Bestandssoort::script:
      plan.soort = InstallerSoort::uitvoerbaar;
      plan.bestandsnaam = linux_bestandsnaam;
      plan.programma = utf8_path(map / plan.bestandsnaam);
      // The Linux kinds reuse the NSIS argument list and leave windows_parameters empty.
      plan.argumenten = nsis_argumenten(modus, programma_argumenten, installer_argumenten);
      break;
    case Bestandssoort::zip:  // an archive inside the archive is never followed
    case Bestandssoort::onbekend:
      return std::nullopt;
  }
  return plan;
}

}  // namespace crewdesk
