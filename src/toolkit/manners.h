#pragma once
// The manners the screens run with, set once at start-up (all off unless the program's
// start hands others on).
#include "domain/screen_manners.h"

void SetManners(const ScreenManners& Manners);
const ScreenManners& Manners();
