#pragma once
// The one way out of the program: any failure throws ProgramEnd with its termination
// code; the program's entry catches it, runs FatalExitHandler and returns the code.

struct ProgramEnd {
  int Code;
};

// Termination codes the program itself gives (the system's error numbers come on top).
inline constexpr int CodeFileShortRead = 100;
inline constexpr int CodeFileShortWrite = 101;
// A save that would not read back as the list it was given: the list's only class has
// course number 0, and a file of one record numbered 0 is the empty list.
inline constexpr int CodeListNotStorable = 102;
// A save that would replace a file it did not read: the name holds another file, or the
// file was rewritten, since it was read (another program's work would be lost).
inline constexpr int CodeFileChanged = 103;
inline constexpr int CodeOutOfMemory = 203;
inline constexpr int CodeFloatOverflow = 205;
inline constexpr int CodeSignal = 255;
// Not a real termination code: the scripted console ran out of keys. It lies outside the
// 16-bit range of real codes so a test can never mistake it for one.
inline constexpr int CodeScriptEnd = 0x10000;

[[noreturn]] inline void EndProgram(int code) {
  throw ProgramEnd{code};
}
