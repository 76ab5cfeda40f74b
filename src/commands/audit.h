#pragma once
// The degree audit in its forms, for grades audit and whatif --audit.
#include <cstddef>
#include <functional>
#include <string>

#include "cli/command_args.h"
#include "cli/command_io.h"
#include "domain/requirements.h"
#include "domain/rules.h"

// The audit of the list as it is now under the command's rules and requirements. Figures:
// EvaluateRules over the same list.
AuditReport AuditOfList(const CommandArgs& Args, const RulesReport& Figures);

// A threshold as the file gave it ("2.0", "3.5", "3.25").
std::string ThresholdText(const Float48& Value);
// A degree GPA as shown ("2.60"), with its value in fact beside it when the shown text
// reaches the threshold and the value does not ("3.50 (in fact 3.4966)").
std::string GpaCheckValueText(const GpaCheck& Check);

// Every class counting nowhere, in list order: those some requirement picks
// (Audit.Nowhere) and, with All, those none picks; each with its place, whether it is
// planned, and why it counts nowhere (code page 437).
using NowhereVisit = std::function<void(size_t Place, const CourseRecord& Rec, bool Planned,
                                        const std::string& Why)>;
void EachNowhere(const CommandArgs& Args, const AuditReport& Audit, bool All,
                 const NowhereVisit& Visit);

// The audit as text: each requirement with its classes and why each is there, the
// degree's totals and GPAs, the classes that count nowhere (those no requirement picks
// one by one only with AllNowhere, else their number).
void PutAuditText(CommandIo& Io, const CommandArgs& Args, const AuditReport& Audit,
                  bool AllNowhere);
// The same as the members of a JSON object ("met", "requirements", "degree", "nowhere",
// ...), written element by element, each after Indent ("\n  "); the caller writes the
// braces and what goes before.
void PutAuditJson(CommandIo& Io, const CommandArgs& Args, const AuditReport& Audit, bool AllNowhere,
                  const std::string& Indent);

// Whether the configuration lists a requirement; false with the reason (a usage error:
// an audit with nothing to audit).
bool RequirementsGiven(const CommandArgs& Args, std::string& Reason);
