#pragma once
// The one way out of the program: any failure throws ProgramEnd with its termination
// code; the program's entry catches it, runs FatalExitHandler and returns the code.

struct ProgramEnd {
  int Code;
};

// Termination codes the program itself gives (the system's error numbers come on top).
inline constexpr int CodeFileShortRead = 100;
inline constexpr int CodeFileShortWrite = 101;
inline constexpr int CodeOutOfMemory = 203;
inline constexpr int CodeFloatOverflow = 205;
inline constexpr int CodeSignal = 255;
// Not a real termination code: the scripted console ran out of keys. It lies outside the
// 16-bit range of real codes so a test can never mistake it for one.
inline constexpr int CodeScriptEnd = 0x10000;

[[noreturn]] inline void EndProgram(int code) {
  throw ProgramEnd{code};
}
