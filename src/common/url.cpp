#include "common/url.hpp"
