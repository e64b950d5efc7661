#include "window/venstertitel.hpp"
