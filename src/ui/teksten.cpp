#include "ui/teksten.hpp"
