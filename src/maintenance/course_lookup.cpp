#include "maintenance/course_lookup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "domain/course_match.h"
#include "domain/course_record.h"
#include "domain/float48.h"
#include "runtime/console.h"
#include "toolkit/display.h"
#include "toolkit/field_editor.h"
#include "toolkit/manners.h"
#include "views/listing.h"

namespace {

// More than one class has the key: the listing's page of them, and which one. Found is
// false after Esc.
CourseMatch ChooseAmong(const std::vector<CourseMatch>& matches) {
  const size_t shown = std::min<size_t>(matches.size(), ListingPageClasses);
  std::vector<const CourseRecord*> classes;
  for (size_t i = 0; i < shown; ++i) classes.push_back(MatchedCourse(matches[i]));
  ShowCourseChoice(classes);
  GotoXY(1, 24);
  const std::string prompt = "THESE CLASSES HAVE THAT NUMBER AND SECTION: WHICH ONE (1 TO " +
                             std::to_string(shown) + ")? ";
  WriteChecked(prompt);
  for (;;) {
    uint8_t choice = 1;
    if (AskField(&choice, 'B', WhereX(), WhereY(), 2, 0) == EscKey) return {false, nullptr};
    if (choice >= 1 && choice <= shown) return matches[choice - 1u];
    ErrorBeep();
  }
}

}  // namespace

CourseMatch AskCourseKey(std::string_view NumberPrompt, int NumberColumn,
                         std::string_view SectionPrompt) {
  constexpr int PromptRow = 24;
  GotoXY(1, PromptRow);
  WriteChecked(NumberPrompt);
  // The lookup keeps accepting 0: an older file's first class may carry it.
  Float48 number = Float48Zero;
  if (AskField(&number, 'R', NumberColumn, PromptRow, 6, 2) == EscKey) return {false, nullptr};
  LineBreak();
  CheckOutput();
  WriteChecked(SectionPrompt);
  CountedString<7> section{};
  if (AskField(TextOf(section), 'S', WhereX(), WhereY(), 4, 0) == EscKey) return {false, nullptr};

  const CourseMatch match = FindCourse(section, number);
  if (!match.Found) {
    ShowNoMatch();
    return match;
  }
  if (Manners().ChooseAmongMatches) {
    const std::vector<CourseMatch> all = FindEveryCourse(section, number);
    if (all.size() > 1) return ChooseAmong(all);
  }
  return match;
}

void ShowNoMatch() {
  ClearScreen();
  GotoXY(15, 12);
  WriteLine("NO MATCH FOUND...IT DOES NOT EXIST!!.....PRESS ANY KEY");
  CheckOutput();
  // The key stays waiting; the next menu's flush discards it.
  WaitForKey();
}
