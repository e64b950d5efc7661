// Pelmora Crewdesk: the desktop client's entry point on Linux.
#include <cstdio>
#include <cstdlib>

#include "app/opstart.hpp"
#include "platform/gtk/gtk_platform.hpp"

int main() {
  crewdesk::gtk::GtkPlatform platform;
  const int code = crewdesk::opstarten(platform);
  // Worker threads may still wait on the network; the process ends here
  // without unwinding them.
  std::fflush(nullptr);
  std::_Exit(code);
}
