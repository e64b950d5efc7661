#include "update/installer.hpp"
