#include "ui/menu_boom.hpp"
