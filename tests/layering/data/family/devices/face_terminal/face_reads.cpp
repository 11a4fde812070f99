#include "devices/r7/r7_poll.h"
