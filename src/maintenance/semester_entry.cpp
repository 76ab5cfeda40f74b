// Placeholder until semester entry is built.
#include "maintenance/semester_entry.h"
void EnterSemester() {}
