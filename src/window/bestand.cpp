#include "window/bestand.hpp"
