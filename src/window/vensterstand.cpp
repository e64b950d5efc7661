#include "window/vensterstand.hpp"
