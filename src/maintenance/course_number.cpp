/*
 * Repeats the field editor on the caller's own variable, so a false return may still leave it
 * altered.
 */
#include "maintenance/course_number.h"

#include "toolkit/display.h"
#include "toolkit/field_editor.h"

bool AskCourseNumber(Float48& Number, int Col, int Row) {
  for (;;) {
    int result = AskField(&Number, 'R', Col, Row, 6, 2);
    if (result == EscKey || result == -1) return false;
    if (!Float48IsZero(Number)) return true;
    ErrorBeep();
  }
}
