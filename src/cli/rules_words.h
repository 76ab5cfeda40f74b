#pragma once
// What every command that follows a student's rules says about them: the rules named when
// any differs from the default, the semesters time order could not read, and progress.
#include <cstdint>
#include <string>
#include <string_view>

#include "cli/command_io.h"
#include "cli/json_out.h"
#include "domain/rules.h"

// Evaluates the rules over the list. False after a message (then the command returns
// ExitData) when time order was asked for and a semester does not read as a term and a
// year (Report.Status says so), or when the filters pick no class of a list that has some
// (unless MayPickNothing); when auto order fell back to list order, or repeats were
// settled in list order, one line on Err says so (unless Told: a command that evaluates
// twice tells it once).
bool EvaluateForCommand(const Rules& Rule, const EvaluateOptions& Options, CommandIo& Io,
                        RulesReport& Report, bool Told = false, bool MayPickNothing = false);
// Whether the filters picked no class of a list that has some; and the line that says so
// (Aside, as "; the picture says so", before the hint), whose status it returns.
bool FiltersPickNothing(const Rules& Rule, const RulesReport& Report);
int SayFiltersPickNothing(CommandIo& Io, const Rules& Rule, std::string_view Aside = "");
// The same rules without their filters, for progress, which counts every credit earned:
// false (All untouched) when the rules filter nothing.
bool WithoutFilters(const Rules& Rule, const EvaluateOptions& Options, RulesReport& All);
// The credits earned on the whole record under the rules: Picked's own without filters.
int64_t EarnedInAll(const Rules& Rule, const RulesReport& Picked,
                    const EvaluateOptions& Options = {});

// "rules: scale standard, repeats latest" as the first line of a text output; nothing for
// the default rules.
void PutRulesLine(CommandIo& Io, const Rules& Rule);

// Credits left to earn (never below 0).
int64_t CreditsLeft(const Rules& Rule, int64_t Earned);
// "Progress: 64 of 120 credits earned, 56 to go." ("" without --need); Earned: on the whole
// record; Picked (under filters, else -1): those of the classes the filters pick, said too.
std::string ProgressText(const Rules& Rule, int64_t Earned, int64_t Picked = -1);

// The rules as a JSON object, "" for the default rules.
std::string RulesJson(const Rules& Rule);
// {"need":120,"earned":64,"left":56}, with "earned_picked" under filters; "" without --need.
std::string ProgressJson(const Rules& Rule, int64_t Earned, int64_t Picked = -1);
// AddTotals' figures, then the attempted and earned credits.
void AddCreditFigures(JsonObject& Object, const CreditFigures& Figures,
                      std::string_view Prefix = "");

// The rules in words for a page or picture to send: "the GPA screen's scale, every attempt
// of a class counts" (UTF-8).
std::string RulesWords(const Rules& Rule);
// The filters as the options that give them ("--section CS --from FALL 2021"), "" for none.
std::string FilterOptions(const Rules& Rule);
