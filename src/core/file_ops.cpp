/*
 * Hands callers the file-operation table set last, by reference.
 */
#include "core/file_ops.h"

namespace {
const FileOps* g_Ops = nullptr;
}

const FileOps& CurrentFileOps() {
  return *g_Ops;
}
void SetFileOps(const FileOps& ops) {
  // Only the address is kept, so ops must outlive its use.
  g_Ops = &ops;
}
