// Builds zip archives in memory with libzip itself, the way a release tool
// would, for the tests of the readers of downloaded archives.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <cstddef>
#include <list>
#include <string>
#include <vector>

namespace crewdesk::test_double {

class ZipBuilder {
 public:
  ZipBuilder() {
    zip_error_t error;
    zip_error_init(&error);
    source_ = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(source_);  // survives zip_close so the written bytes can be read back
    archive_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
  }
  ZipBuilder(const ZipBuilder&) = delete;
  ZipBuilder& operator=(const ZipBuilder&) = delete;
  ~ZipBuilder() {
    if (archive_ != nullptr) zip_discard(archive_);
    zip_source_free(source_);
  }

  zip_uint64_t file(const std::string& name, std::string content) {
    const auto& kept = contents_.emplace_back(std::move(content));
    zip_source_t* data = zip_source_buffer(archive_, kept.data(), kept.size(), 0);
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), data, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(index, 0) << name;
    return static_cast<zip_uint64_t>(index);
  }
  void directory(const std::string& name) { EXPECT_GE(zip_dir_add(archive_, name.c_str(), 0), 0); }
  void symlink(const std::string& name, const std::string& target) {
    const auto index = file(name, target);
    EXPECT_EQ(zip_file_set_external_attributes(archive_, index, 0, ZIP_OPSYS_UNIX, 0120777u << 16), 0);
  }
  zip_t* archive() { return archive_; }

  std::vector<std::byte> finish() {
    EXPECT_EQ(zip_close(archive_), 0);
    archive_ = nullptr;
    std::vector<std::byte> out;
    if (zip_source_open(source_) != 0) return out;
    std::byte buffer[4096];
    zip_int64_t got = 0;
    while ((got = zip_source_read(source_, buffer, sizeof buffer)) > 0) {
      out.insert(out.end(), buffer, buffer + got);
    }
    zip_source_close(source_);
    return out;
  }

 private:
  zip_source_t* source_ = nullptr;
  zip_t* archive_ = nullptr;
  std::list<std::string> contents_;  // libzip reads the data only when the archive is closed
};

}  // namespace crewdesk::test_double
