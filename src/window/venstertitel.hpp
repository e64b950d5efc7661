#pragma once

#include <string>
#include <string_view>

namespace crewdesk {

// The window title for a document title: the product name for an empty title
// or one of the maker's own generic pages, the title itself when it already
// names the product, otherwise "title — Pelmora Crewdesk".
std::string venstertitel(std::string_view documenttitel);

}  // namespace crewdesk
