#include "update/minisign.hpp"
