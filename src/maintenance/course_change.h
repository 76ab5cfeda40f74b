#pragma once
#include <cstdint>

void ChangeMenu();
void ChangeCourse(int16_t FieldNumber);
