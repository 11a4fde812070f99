#include "legacy/commands/clock_time.h"
