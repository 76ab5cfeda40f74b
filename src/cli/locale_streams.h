#pragma once
// A command's text in the characters of the locale. The commands build their text in
// UTF-8; where the locale is not UTF-8, what a person reads (the messages, and the data of
// a text output) passes through a stream that writes each character in the locale's set,
// or as its ASCII stand-in. The file formats (CSV, JSON, SVG) go out as UTF-8 untouched.
#include <cstdio>
#include <string>

struct LocaleStreams {
  // Takes LC_CTYPE from the environment for the command's run; Err converts at once.
  LocaleStreams(std::FILE* Out, std::FILE* Err);
  // Flushes and closes the converting streams (never Out and Err themselves) and gives
  // LC_CTYPE back.
  ~LocaleStreams();
  LocaleStreams(const LocaleStreams&) = delete;
  LocaleStreams& operator=(const LocaleStreams&) = delete;

  // The output for a text form: converting where the locale is not UTF-8.
  std::FILE* TextOut();

  std::FILE* Out;  // the output as given, for the file formats
  std::FILE* Err;  // messages
  bool Utf8;       // the locale's set is UTF-8: nothing is converted

 private:
  std::FILE* rawErr_;
  std::FILE* textOut_ = nullptr;
  std::string oldCtype_;
};
