#pragma once

#include "app/caption.h"
