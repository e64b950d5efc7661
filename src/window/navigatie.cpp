#include "window/navigatie.hpp"
