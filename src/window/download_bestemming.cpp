#include "window/download_bestemming.hpp"
