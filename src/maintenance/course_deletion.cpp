// Placeholder until deletion is built.
#include "maintenance/course_deletion.h"
void DeleteCourse() {}
