// Native menu bars built from menu trees, with their accelerators.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>

#include "platform/platform.hpp"

namespace crewdesk::gtk {

class GtkPlatform;

// The key under which every item of the program's own (not the toolkit's
// editing entries) carries its id as object data.
inline constexpr const char* menu_id_sleutel = "crewdesk-menu-id";

class GtkMenubalk final : public platform::Menuhandvat {
 public:
  // Builds the whole bar, or says which entry the toolkit could not make.
  // Loop thread only.
  static platform::Menubalkuitkomst bouw(GtkPlatform& platform, const std::vector<Menupunt>& boom);
  ~GtkMenubalk() override;
  GtkMenubalk(const GtkMenubalk&) = delete;
  GtkMenubalk& operator=(const GtkMenubalk&) = delete;

  std::shared_ptr<platform::Menupunthandvat> punt(const std::string& id) override;
  std::shared_ptr<platform::Menupunthandvat> voeg_punt_in(std::size_t positie, const Menupunt& punt) override;
  bool voeg_scheiding_in(std::size_t positie) override;

  GtkWidget* widget() const { return balk_; }
  GtkAccelGroup* sneltoetsen() const { return sneltoetsen_; }
  // The window whose web view the editing entries act on.
  std::string venster;

 private:
  explicit GtkMenubalk(GtkPlatform& platform);
  GtkWidget* maak(const Menupunt& punt);

  GtkPlatform& platform_;
  GtkWidget* balk_ = nullptr;
  GtkAccelGroup* sneltoetsen_ = nullptr;
  std::map<std::string, std::shared_ptr<platform::Menupunthandvat>> punten_;
};

}  // namespace crewdesk::gtk
