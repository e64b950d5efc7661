#include "update/updatebadge.hpp"
