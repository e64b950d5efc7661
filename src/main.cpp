// Pelmora Crewdesk: the desktop client's entry point on Linux.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/opstart.hpp"
#include "platform/gtk/gtk_platform.hpp"

int main(int argc, char** argv) {
  crewdesk::gtk::GtkPlatform platform;
  // The program has no options of its own; its arguments only travel on to
  // an installer, so that the new version starts the way this one did.
  const int code = crewdesk::opstarten(platform, std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  // Worker threads may still wait on the network; the process ends here
  // without unwinding them.
  std::fflush(nullptr);
  std::_Exit(code);
}
