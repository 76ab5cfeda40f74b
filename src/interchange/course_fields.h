#pragma once
// The seven fields of a class as the exports write them and the import reads them: texts
// as the UTF-8 of their glyphs, the course number as its shortest decimal. Shared by the
// CSV and the JSON form.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "domain/course_record.h"

enum CourseField {
  FieldSemester,
  FieldSection,
  FieldCourseNumber,
  FieldTeacher,
  FieldCredits,
  FieldGrade,
  FieldCourseName,
  CourseFieldCount
};

// In the order of the exports' columns.
inline constexpr std::string_view CourseFieldNames[CourseFieldCount] = {
    "semester", "section", "course_number", "teacher", "credits", "grade", "course_name"};

// The field of that name, or -1.
int CourseFieldByName(std::string_view Name);

// Characters a text field holds (its capacity); 0 for the course number.
size_t CourseFieldCapacity(int Field);

// Appends the field's text: the stored characters only (not the bytes behind the length),
// each byte as its glyph; the course number as Float48ToShortest gives it.
void AppendCourseField(std::string& Out, const CourseRecord& Record, int Field);

// What is wrong with one value. Position is the 1-based character of the value at which
// it goes wrong, or 0 when it is the value as a whole.
enum class FieldFault { Other, InvalidUtf8, NoGlyph };
struct FieldProblem {
  int Field;
  size_t Position;
  std::string Message;
  FieldFault Fault = FieldFault::Other;
};

// Sets the field from its text as the screens would store it, or reports why it cannot:
// invalid UTF-8, a character without a code page 437 glyph, a text longer than the field
// (never cut), a course number that is not a number the course number field takes, 0, or
// out of its range (above 0 and below 1000). Credits written as a spreadsheet writes a
// whole number ("3.0", "3.00") are that digit; a fraction or a number above 9 is refused,
// since the record holds one digit. TooLong: the text is known to be longer than
// any field already (a reader that stopped keeping it). The record is unchanged on a
// problem.
bool SetCourseField(CourseRecord& Record, int Field, std::string_view Utf8, FieldProblem& Problem,
                    bool TooLong = false);

// The same from text typed in the locale's characters (a command's argument): in an 8-bit
// locale its characters are taken to code page 437 first.
bool SetCourseFieldTyped(CourseRecord& Record, int Field, std::string_view Typed,
                         FieldProblem& Problem);
// The usual text in one step: printable ASCII that fits its text field (not the course
// number, and not credits of more than one character) is stored as it stands. False, the
// record unchanged, for anything else, which SetCourseField then decides. Printable: the
// caller knows the text is printable ASCII.
bool SetPlainCourseText(CourseRecord& Record, int Field, std::string_view Text,
                        bool Printable = false);

// The import's header: which column holds which field. Names compare without regard to
// case, blanks, hyphens, dots and underscores ("Course Number" is course_number), and the
// other names people give the columns are taken too (term, subject, dept, catalog,
// instructor, units, hours, title, ...). A "course" column is the course number beside a
// section column; without one it holds both ("CS 101"): then Columns names it for the
// section and for the course number. Each field once; teacher and course_name may be
// absent (then empty), the others must be there; an unknown name is refused with the
// nearest known one.
struct HeaderProblem {
  size_t Column;  // 1-based; 0 for a missing field
  std::string Message;
};
// Columns[f] becomes the 0-based column of field f, or -1 for an absent optional field.
// False with one problem per fault.
bool MapCourseHeader(const std::vector<std::string_view>& Names, int (&Columns)[CourseFieldCount],
                     std::vector<HeaderProblem>& Problems);
// True when Name is one MapCourseHeader takes (for choosing a header's separator).
bool KnownColumnName(std::string_view Name);
// A course written whole, "CS 101", "CS-101" or "CS101": the section (the letters before
// the first digit, without the blank or hyphen between) and the number from there on; a
// text that starts with a digit is the number alone. NumberAt: the number's first
// character, 1-based.
struct CourseCode {
  std::string_view Section;
  std::string_view Number;
  size_t NumberAt;
};
CourseCode SplitCourseCode(std::string_view Text);
// Field From of one record into another (the course number too).
void CopyCourseField(CourseRecord& To, const CourseRecord& From, int Field);
// True for the fields a header may leave out.
bool CourseFieldOptional(int Field);
// The columns import reads, for its help and the manual.
std::string ImportColumnsHelp();
