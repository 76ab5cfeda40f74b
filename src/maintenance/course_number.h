#pragma once
#include <cstdint>

#include "domain/float48.h"

// The decimals a course number starts with: two, as the listing shows it, unless they make
// it too wide for the field's six places (4500.00, stored by typing 450 over the starting
// 0.00); then the fewest that still name it exactly ("4500"), so that every number entry
// can store can also be changed. Two again when no exact text fits.
uint8_t StartingDecimals(const Float48& Number);

// Asks for a class's course number at Col, Row, starting from Number. A course number of 0
// would read as the empty-list marker at the head, so a 0 is refused with a beep and asked
// again at the same place. True when Number now holds a non-zero number; false after Esc
// or a refused call (a number no exact text of which fits the field), Number then as Esc left it.
bool AskCourseNumber(Float48& Number, int Col, int Row);
