#pragma once
// What add, change and remove share: a class named by semester, section and course number,
// the values typed for its fields checked as the import checks them, the words for a class
// and a change, and the save.
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_args.h"
#include "cli/command_io.h"
#include "domain/course_record.h"
#include "interchange/course_fields.h"

// change's option for each field, in the order of the fields.
inline constexpr const char* ChangeOptions[CourseFieldCount] = {
    "--semester", "--section", "--number", "--teacher", "--credits", "--grade", "--name"};

// Sets the field of Record from its text as typed, or writes one message on Io.Err for
// each problem ("grades: --teacher 'X': longer than 25 characters"); Arg names the value as
// the usage does. False after a message; Record may then hold some of the values.
bool SetTypedField(CourseRecord& Record, int Field, std::string_view Typed, std::string_view Arg,
                   CommandIo& Io);
// SECTION:NUMBER into the section and course number of Record, with a message per problem.
bool SetTypedKey(CourseRecord& Record, std::string_view Typed, CommandIo& Io);

// The class of the list named by the semester (when given), section and course number:
// the first in list order among those that match. Before is the class in front of it
// (nullptr at the head).
struct NamedClass {
  CourseRecord* Class;
  CourseRecord* Before;
};
// Finds it, or writes why it cannot on Io.Err: no class matches (with the semesters that
// hold the section and number, when the semester given is none of them), or, the semester
// left out, several do (each with its semester and name). Given a semester, the first of
// several matches is taken, as the screens take it, with a note.
bool FindNamedClass(const EditArgs& Args, CommandIo& Io, NamedClass& Found);

// "FALL 2023 CS:101 (ALGORITHMS)" in UTF-8.
std::string ClassWords(const CourseRecord& Class);
// A field's value for the words of a change: the text quoted, the course number as typed
// back.
std::string FieldWords(const CourseRecord& Class, int Field);

// Warnings of what the G screen will not count (a grade off the scale, credits that are no
// digit), as the import warns of them: the class is saved all the same.
void WarnUncounted(const CourseRecord& Class, CommandIo& Io);

// The end of an edit: on a dry run, "would WHAT" on Out and nothing written; else the
// list saved as S saves it ("the file is as it was" when it cannot be) and "grades: WHAT"
// on Err.
int FinishEdit(const EditArgs& Args, CommandIo& Io, const std::string& What,
               const std::string& WouldWhat);
