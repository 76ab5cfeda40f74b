#pragma once
// The lookup of the D and C screens: FindCourse (shared with the commands) and the notice
// for a key that matches nothing.
#include "core/course_match.h"

void ShowNoMatch();
