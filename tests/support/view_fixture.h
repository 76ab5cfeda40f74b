#pragma once
// A test that drives a feature directly: the scripted console bound, the toolkit started,
// an empty list and the normal colours, as the main menu leaves them.
#include <gtest/gtest.h>

#include "core/console.h"
#include "core/course_list.h"
#include "support/scripted_console.h"
#include "toolkit/display.h"
#include "views/listing.h"

class ViewTest : public ::testing::Test {
 protected:
  ScriptedConsole sc;

  void SetUp() override {
    InitConsole(sc);
    ResetToolkit();
    InitDisplay();
    InitFieldLimits();
    CreatePlaceholderHead();
    ResetListing();
    SetNormalColours();
  }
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
