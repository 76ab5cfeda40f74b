/*
 * Adds grade totals and course fields to a JSON object, giving exact figures as numbers and their
 * displayed form as text beside them.
 */
#include "cli/json_out.h"

#include "codec/grade_words.h"
#include "domain/float48.h"
#include "domain/float48_text.h"
#include "interchange/course_fields.h"

void AddTotals(JsonObject& Object, const GpaTotals& Totals, std::string_view Prefix) {
  const std::string p(Prefix);
  Float48 average;
  Object.Int(p + "credits", Totals.Credits).Number(p + "quality_points", Totals.Quality);
  Object.String(p + "quality_points_text", Float48ToFixed(Totals.Quality, 2));
  // The name is written in both cases, so a reader finds the key even without an average.
  if (AverageOf(Totals, average))
    Object.Number(p + "gpa", average);
  else
    Object.Null(p + "gpa");
  Object.String(p + "gpa_text", GpaText(Totals));
}

void AddCourseFields(JsonObject& Object, const CourseRecord& Class) {
  std::string text;
  for (int f = 0; f < CourseFieldCount; ++f) {
    text.clear();
    AppendCourseField(text, Class, f);
    // Written without quotes, so the field's text must itself be a valid JSON number.
    if (f == FieldCourseNumber)
      Object.Raw(CourseFieldNames[f], text);
    else
      Object.String(CourseFieldNames[f], text);
  }
}
