#pragma once
// What report says of academic standing when the configuration has a [standing] table:
// each semester's dean's list and probation, and the record's honours, in words and in
// JSON. Every threshold is judged on the GPA's value in fact (domain/standing).
#include <string>

#include "cli/command_io.h"
#include "domain/rules.h"
#include "domain/standing.h"

// The lines under report's tables: a semester a line with its marks, then the honours.
void PutStandingText(CommandIo& Io, const StandingRules& Standing, const RulesReport& Figures,
                     const StandingReport& Report);
// {"deans_list":true,"deans_list_why":null,"probation":false,"probation_why":null}; a
// mark is null where the rule is not set.
std::string SemesterStandingJson(const StandingRules& Standing, const SemesterStanding& Semester);
// The honours band reached, as a JSON string, or null.
std::string HonoursJson(const StandingRules& Standing, const StandingReport& Report);
