/*
 * Keeps one process-wide copy of the manners.
 */
#include "toolkit/manners.h"

namespace {

ScreenManners g_Manners{};

}  // namespace

void SetManners(const ScreenManners& Manners) {
  g_Manners = Manners;
}

// A kept reference shows later SetManners changes.
const ScreenManners& Manners() {
  return g_Manners;
}
