#pragma once
// The degree audit in its forms, for grades audit and whatif --audit.
#include "cli/command_args.h"
#include "cli/command_io.h"
#include "domain/requirements.h"
#include "domain/rules.h"

// The audit of the list as it is now under the command's rules and requirements. Figures:
// EvaluateRules over the same list.
AuditReport AuditOfList(const CommandArgs& Args, const RulesReport& Figures);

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
