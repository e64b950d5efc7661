// The facts of this machine that tell whether the GL the web engine would
// use is a software renderer: Mesa's switches and the GPU render nodes.
#pragma once

#include "common/versnelling.hpp"

namespace crewdesk::gtk {

Grafische_omgeving lees_grafische_omgeving();

}  // namespace crewdesk::gtk
