#include "window/uitvoerbaar.hpp"
