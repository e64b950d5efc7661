#include "update/rfc3339.hpp"
