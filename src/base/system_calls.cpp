/*
 * Keeps only a pointer: the table set must outlive its use.
 */
#include "base/system_calls.h"

namespace {
const SystemCalls* g_Ops = nullptr;
}

const SystemCalls& CurrentSystemCalls() {
  return *g_Ops;
}
void SetSystemCalls(const SystemCalls& ops) {
  g_Ops = &ops;
}
