#include "ui/taal.hpp"
