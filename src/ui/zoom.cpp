#include "ui/zoom.hpp"
