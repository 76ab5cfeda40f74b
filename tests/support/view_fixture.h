#pragma once
// A test that drives a feature directly: the program started as for the main menu (the
// scripted console bound, the toolkit started, an empty list, the normal colours).
#include <gtest/gtest.h>

#include "app/grades_app.h"
#include "domain/course_list.h"
#include "runtime/console.h"
#include "support/scripted_console.h"
#include "views/listing.h"

class ViewTest : public ::testing::Test {
 protected:
  ScriptedConsole sc;

  void SetUp() override { StartUp(sc); }
  void TearDown() override { ReleaseCourseList(); }
  // A new list and console for the next case of a table.
  void Fresh() {
    TearDown();
    sc = ScriptedConsole{};
    SetUp();
  }
  void Add(const CourseRecord& c) {
    CourseRecord* rec = NewCourseRecord();
    *rec = c;
    AddCourse(rec);
  }
};
