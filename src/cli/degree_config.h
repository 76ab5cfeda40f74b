#pragma once
// The configuration's degree requirements ([[requirement]], [degree]) and standing rules
// ([standing]), with the place of each key a fault can lie in: whether a requirement can
// ever be met depends on the scale, and --scale may change it after the file is read, so
// the check runs again then and still points at the file's line and column.
#include <string>
#include <vector>

#include "domain/grading.h"
#include "domain/requirements.h"
#include "domain/standing.h"

struct DegreeConfig {
  DegreeRules Degree;
  bool HasDegree = false;  // a [degree] table
  StandingRules Standing;
  bool HasStanding = false;  // a [standing] table
  // "FILE:LINE:COLUMN: " of each key a fault can be found in ("" when the key is absent:
  // then the table's own place).
  struct RequirementSpots {
    std::string Table, Name, Needs, MinGrade;
    std::vector<std::string> Numbers;
  };
  std::vector<RequirementSpots> RequirementAt;
  std::string DegreeAt;
  std::vector<std::string> MajorAt;
  std::string StandingAt, DeansLowestAt, HonoursAt;
};

// Whether every requirement can be met and the standing rules make sense under Scale;
// false with Error ("FILE:LINE:COLUMN: what is wrong").
bool CheckDegreeConfig(const DegreeConfig& Config, const GradingScale& Scale, std::string& Error);

// The keys of [[requirement]], [degree] and [standing], for `grades help rules`.
const char* DegreeHelpText();
