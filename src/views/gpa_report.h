#pragma once
#include "domain/rules.h"

void ShowGpaReport();
// The rules the report counts under when the screens' manners say so (start-up gives the
// default rules, which count as the screen always has).
void SetGpaRules(const Rules& Rule);
