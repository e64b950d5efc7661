#include "update/zip_installer.hpp"
