#pragma once
#include "domain/float48.h"

// Asks for a class's course number at Col, Row, starting from Number. A course number of 0
// would read as the empty-list marker at the head, so a 0 is refused with a beep and asked
// again at the same place. True when Number now holds a non-zero number; false after Esc
// or a refused call (a number too long for the field), Number then as Esc left it.
bool AskCourseNumber(Float48& Number, int Col, int Row);
