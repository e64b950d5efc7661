// A fresh folder for one test, removed afterwards.
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace crewdesk::test_double {

class TijdelijkeMap {
 public:
  // The name joins two random_device draws, so tests running side by side are unlikely to share a
  // folder; create_directories also accepts a folder that already exists.
  TijdelijkeMap() {
    std::random_device rd;
    pad_ = std::filesystem::temp_directory_path() / ("crewdesk-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(pad_);
  }
  // Removal errors land in an error_code, so a failed cleanup does not throw from the destructor;
  // copying is deleted so only one object removes the folder.
  ~TijdelijkeMap() {
    std::error_code fout;
    std::filesystem::remove_all(pad_, fout);
  }
  TijdelijkeMap(const TijdelijkeMap&) = delete;
  TijdelijkeMap& operator=(const TijdelijkeMap&) = delete;
  const std::filesystem::path& pad() const { return pad_; }

 private:
  std::filesystem::path pad_;
};

}  // namespace crewdesk::test_double
