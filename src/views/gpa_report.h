#pragma once
#include "core/grading.h"

void ShowGpaReport();
