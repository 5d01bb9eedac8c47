#include "kparam.h"
