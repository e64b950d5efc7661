// The features text of window.open, read the way the web engine reads it.
#pragma once

#include <string_view>

namespace crewdesk {

// Whether the features text names a position (left, top, screenX or
// screenY, in any case, with or without a value). The engine reports a
// pop-up's requested position as plain numbers that are 0 when none was
// given, so only the text tells "left=0,top=0" from no position at all.
bool kenmerken_geven_positie(std::string_view kenmerken);

}  // namespace crewdesk
