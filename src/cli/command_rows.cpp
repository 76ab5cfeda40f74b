/*
 * Output counts as text when no form was given or text was.
 */
#include "cli/command_rows.h"

bool FormIsText(const CommandArgs& Args) {
  return !Args.Form || *Args.Form == OutputForm::Text;
}
