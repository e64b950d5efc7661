#include "update/feed.hpp"
