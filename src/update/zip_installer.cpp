#include "update/zip_installer.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>

#include <algorithm>
#include <array>
#include <memory>

#include "common/unicode.hpp"

namespace crewdesk {
namespace {

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// Unix file types in the upper half of the external attributes.
constexpr std::uint32_t unix_type_mask = 0170000;
constexpr std::uint32_t unix_symlink = 0120000;
constexpr std::uint32_t unix_directory = 0040000;

// Takes the source over: it is freed here when the archive does not open.
Archive open_archive(zip_source_t* source) {
  zip_error_t error;
  zip_error_init(&error);
  // ZIP_CHECKCONS compares every local header with its central directory
  // record, so the two cannot tell different stories about an entry.
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  zip_error_fini(&error);
  if (archive == nullptr) {
    zip_source_free(source);  // still ours when opening failed
    return nullptr;
  }
  return Archive(archive);
}

Archive open_archive(std::span<const std::byte> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_error_fini(&error);
  return source == nullptr ? nullptr : open_archive(source);
}

// A duplicate of the descriptor, so that the reader's closing leaves the
// caller's file open. The duplicate shares the file position; libzip seeks
// before every read, and the caller reads by position only.
Archive open_archive(int fd) {
  const int eigen = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (eigen < 0) return nullptr;
  FILE* file = ::fdopen(eigen, "rb");
  if (file == nullptr) {
    ::close(eigen);
    return nullptr;
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);  // owns `file` from here
  zip_error_fini(&error);
  if (source == nullptr) {
    std::fclose(file);
    return nullptr;
  }
  return open_archive(source);
}

std::string_view base_name(std::string_view name) {
  const auto slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  const auto tail = text.substr(text.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  });
}

struct Candidate {
  zip_uint64_t index = 0;
  zip_uint64_t declared_size = 0;
  Bestandssoort expected = Bestandssoort::onbekend;  // onbekend: decided by content (Linux)
};

// Looks at the start of an entry without reading the rest.
std::optional<Bestandssoort> peek_kind(zip_t* archive, zip_uint64_t index) {
  Entry file(zip_fopen_index(archive, index, 0));
  if (!file) return std::nullopt;
  std::array<std::byte, 8> head{};
  const zip_int64_t got = zip_fread(file.get(), head.data(), head.size());
  if (got < 0) return std::nullopt;
  return herken_bestandssoort(std::span(head).first(static_cast<std::size_t>(got)));
}

// Reads one entry, counting what actually comes out of the decompressor: the
// declared size is only a claim (already held to the cap), and the reading
// stops as soon as the data runs past it.
std::optional<std::vector<std::byte>> read_entry(zip_t* archive, const Candidate& candidate) {
  Entry file(zip_fopen_index(archive, candidate.index, 0));
  if (!file) return std::nullopt;
  const auto declared = static_cast<std::size_t>(candidate.declared_size);
  std::vector<std::byte> content;
  std::array<std::byte, 64 * 1024> chunk{};
  for (;;) {
    // Asking for one byte beyond the claim shows whether the data goes on.
    const std::size_t wanted = std::min(chunk.size(), declared - content.size() + 1);
    const zip_int64_t got = zip_fread(file.get(), chunk.data(), wanted);
    if (got < 0) return std::nullopt;  // corrupt data or a checksum that does not match
    if (got == 0) break;
    const auto count = static_cast<std::size_t>(got);
    if (content.size() + count > declared) return std::nullopt;
    content.insert(content.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
  }
  if (zip_fclose(file.release()) != 0) return std::nullopt;
  if (content.size() != declared) return std::nullopt;
  return content;
}

}  // namespace

bool zipnaam_veilig(std::string_view naam) {
  if (naam.empty()) return false;
  if (naam.find('\0') != std::string_view::npos) return false;
  if (naam.find('\\') != std::string_view::npos) return false;
  if (naam.front() == '/') return false;
  const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (naam.size() >= 2 && is_letter(naam[0]) && naam[1] == ':') return false;
  std::size_t start = 0;
  while (start <= naam.size()) {
    const auto end = std::min(naam.find('/', start), naam.size());
    if (naam.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

namespace {

std::optional<InstallerUitZip> installer_uit_archief(const Archive& archive, std::string_view doel_os,
                                                     const Ziplimieten& limieten) {
  const bool windows = doel_os == "windows";
  if (!archive) return std::nullopt;

  const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
  if (entries <= 0 || static_cast<std::uint64_t>(entries) > limieten.max_entries) return std::nullopt;

  // Every entry is checked first; candidates are chosen only from a sound archive.
  std::vector<Candidate> candidates;
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(entries); ++index) {
    // The raw name, as stored: that is what another unpacker would act on.
    // (libzip hands a NUL inside a stored name on as a space, so a name can
    // never be cut short here.)
    const char* raw_name = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
    if (raw_name == nullptr) return std::nullopt;
    const std::string_view name(raw_name);
    if (!zipnaam_veilig(name)) return std::nullopt;

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), index, ZIP_FL_ENC_RAW, &stat) != 0) return std::nullopt;
    if ((stat.valid & ZIP_STAT_SIZE) == 0 || (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) == 0) {
      return std::nullopt;
    }
    if (stat.encryption_method != ZIP_EM_NONE) return std::nullopt;
    if (stat.size > limieten.max_bytes) return std::nullopt;

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive.get(), index, 0, &system, &attributes) != 0) {
      return std::nullopt;
    }
    const std::uint32_t unix_type = system == ZIP_OPSYS_UNIX ? (attributes >> 16) & unix_type_mask : 0;
    if (unix_type == unix_symlink) return std::nullopt;

    const bool directory = name.back() == '/' || unix_type == unix_directory;
    if (directory) continue;

    if (windows) {
      const auto file_name = base_name(name);
      if (ends_with_ignoring_case(file_name, ".exe")) {
        candidates.push_back({index, stat.size, Bestandssoort::nsis});
      } else if (ends_with_ignoring_case(file_name, ".msi")) {
        candidates.push_back({index, stat.size, Bestandssoort::msi});
      }
    } else {
      candidates.push_back({index, stat.size, Bestandssoort::onbekend});
    }
  }

  if (!windows) {
    // On Linux the content decides; an archive inside is never an installer.
    std::vector<Candidate> executables;
    for (const auto& candidate : candidates) {
      const auto kind = peek_kind(archive.get(), candidate.index);
      if (!kind) return std::nullopt;
      if (*kind == Bestandssoort::elf || *kind == Bestandssoort::script) {
        executables.push_back({candidate.index, candidate.declared_size, *kind});
      }
    }
    candidates = std::move(executables);
  }
  if (candidates.size() != 1) return std::nullopt;
  const Candidate& chosen = candidates.front();

  auto content = read_entry(archive.get(), chosen);
  if (!content || herken_bestandssoort(*content) != chosen.expected) return std::nullopt;

  // The label follows libzip's reading of the name (UTF-8 or the old DOS code page).
  const char* display_name = zip_get_name(archive.get(), chosen.index, 0);
  InstallerUitZip result;
  result.soort = chosen.expected;
  result.naam = unicode::to_utf8_lossy(base_name(display_name != nullptr ? display_name : ""));
  result.inhoud = std::move(*content);
  return result;
}

bool doel_bekend(std::string_view doel_os) { return doel_os == "windows" || doel_os == "linux"; }

}  // namespace

std::optional<InstallerUitZip> installer_uit_zip(std::span<const std::byte> archief,
                                                 std::string_view doel_os,
                                                 const Ziplimieten& limieten) {
  if (!doel_bekend(doel_os) || archief.empty()) return std::nullopt;
  return installer_uit_archief(open_archive(archief), doel_os, limieten);
}

std::optional<InstallerUitZip> installer_uit_zipbestand(int fd, std::string_view doel_os,
                                                        const Ziplimieten& limieten) {
  if (!doel_bekend(doel_os) || fd < 0) return std::nullopt;
  return installer_uit_archief(open_archive(fd), doel_os, limieten);
}

}  // namespace crewdesk
