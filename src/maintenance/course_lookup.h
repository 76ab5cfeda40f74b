#pragma once
// The lookup of the D and C screens: the course key asked on row 24 and the notice for a
// key that matches nothing.
#include <string_view>

struct CourseMatch;

// Asks the course number (at NumberColumn of row 24, after NumberPrompt) and, on the next
// line after SectionPrompt, the section, then looks the class up. Found is false on Esc
// in either field, or when no class matches (after ShowNoMatch).
CourseMatch AskCourseKey(std::string_view NumberPrompt, int NumberColumn,
                         std::string_view SectionPrompt);

void ShowNoMatch();
