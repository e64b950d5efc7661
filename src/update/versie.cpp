#include "update/versie.hpp"
