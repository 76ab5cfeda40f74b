// Placeholder until the change menu is built.
#include "maintenance/course_change.h"
void ChangeMenu() {}
void ChangeCourse(int16_t) {}
