#pragma once
#include <string>

// The program's exit status; 0 at a normal end.
int TerminationCode();
void SetTerminationCode(int Code);

// Installed once at start-up; runs at every end before the terminal is restored.
void InstallFatalExitHandler();
// Window to the whole screen, releases all memory, light grey on black, clears the
// screen unless the code is 0, a line break, and the message when the code's low byte is
// neither 0 nor 255.
void FatalExitHandler();
// True when a code's end is reported with the message.
bool CodeHasMessage(int Code);
// "FATAL ERROR HAS OCCURED....TERMINATION CODE IS........." and the code.
std::string FatalMessage(int Code);
