#pragma once
// A failure code (an errno or a code the screens end with) in words. A reader's words say
// what is wrong with the file; a writer's are short, its message going on to say what was
// left undone.
#include <string>

enum class Wording { Reader, Writer };
std::string FailureWords(int Code, Wording Words = Wording::Reader);
