#include "namer/NamerCore.h"
