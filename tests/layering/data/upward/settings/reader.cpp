#include <QString>

#include "comms/engine.h"
