#include "app/configuratie.hpp"
