/*
 * Walks the text once, adding the brackets open at a place to the parts of the key being read
 * there, and stops at the first sum over the limit. Scan holds the position and line count and
 * jumps over whole strings; TooDeepAt keeps the depth counts and decides what each other byte does
 * to them. Both are loops without recursion, so deep input costs no stack.
 */
#include "cli/toml_depth.h"

#include <cstdint>

namespace {

bool BareKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

struct Scan {
  std::string_view Text;
  size_t At = 0;
  size_t Line = 1;
  size_t LineStart = 0;

  char Peek(size_t ahead = 0) const { return At + ahead < Text.size() ? Text[At + ahead] : '\0'; }
  // Moves past bytes that may be a line break; the direct additions to At pass only bytes known
  // not to be one, or Line would fall behind.
  void Step() {
    if (Text[At] == '\n') {
      ++Line;
      LineStart = At + 1;
    }
    ++At;
  }
  TomlDepth Place(size_t at, size_t line, size_t lineStart) const {
    size_t column = 1;
    // UTF-8 continuation bytes are skipped, so a two-byte letter advances the column by one.
    for (size_t i = lineStart; i < at; ++i)
      if ((static_cast<uint8_t>(Text[i]) & 0xC0) != 0x80) ++column;
    return {line, column};
  }
  // Past a string that starts here ("...", '...', """...""" or '''...'''); a string cut
  // short is left for the parser to refuse.
  void SkipString() {
    const char quote = Peek();
    const bool basic = quote == '"';
    if (Peek(1) == quote && Peek(2) == quote) {
      At += 3;
      while (At < Text.size()) {
        if (basic && Peek() == '\\') {
          Step();
          if (At < Text.size()) Step();
          continue;
        }
        if (Peek() == quote && Peek(1) == quote && Peek(2) == quote) {
          At += 3;
          while (Peek() == quote) ++At;  // up to two quotes of the string's own end it
          return;
        }
        Step();
      }
      return;
    }
    ++At;
    while (At < Text.size() && Peek() != '\n') {
      // A backslash before a line break is not jumped as a pair: the loop must stop at the break
      // so the caller counts the line.
      if (basic && Peek() == '\\' && At + 1 < Text.size() && Text[At + 1] != '\n') {
        At += 2;
        continue;
      }
      if (Peek() == quote) {
        ++At;
        return;
      }
      ++At;
    }
  }
};

}  // namespace

TomlDepth TooDeepAt(std::string_view Text) {
  Scan s{Text};
  size_t open = 0;   // lists and inline tables around this place
  size_t parts = 0;  // of the key (or dotted value) being read
  bool afterDot = false;
  bool lineStart = true;
  size_t keyAt = 0, keyLine = 1, keyLineStart = 0;
  while (s.At < Text.size()) {
    const char c = s.Peek();
    const size_t at = s.At, line = s.Line, lineStartAt = s.LineStart;
    if (c == '\n') {
      s.Step();
      lineStart = true;
      afterDot = false;
      parts = 0;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      s.Step();
      continue;
    }
    if (c == '#') {
      while (s.At < Text.size() && s.Peek() != '\n') s.Step();
      continue;
    }
    // A header's own bracket is not counted in open, so its closing one, met at open 0, is
    // ignored.
    const bool header = lineStart && open == 0 && c == '[';
    lineStart = false;
    if (c == '"' || c == '\'' || BareKeyChar(c)) {
      if (c == '"' || c == '\'') {
        s.SkipString();
      } else {
        while (s.At < Text.size() && BareKeyChar(s.Peek())) s.Step();
      }
      if (!afterDot) {
        parts = 0;
        keyAt = at;
        keyLine = line;
        keyLineStart = lineStartAt;
      }
      afterDot = false;
      // Inside two lists, a key's 30th part gives 32 and passes; the 31st gives 33 and is reported
      // at the key's first part.
      if (open + ++parts > MaxTomlDepth) return s.Place(keyAt, keyLine, keyLineStart);
      continue;
    }
    s.Step();
    // A number such as 3.14 also counts as two parts, which is harmless this far below the limit.
    if (c == '.' && parts > 0) {
      afterDot = true;
      continue;
    }
    afterDot = false;
    parts = 0;
    if (header) {
      if (s.Peek() == '[') s.Step();  // an array of tables' header
    } else if (c == '[' || c == '{') {
      if (++open > MaxTomlDepth) return s.Place(at, line, lineStartAt);
    } else if ((c == ']' || c == '}') && open > 0) {
      --open;
    }
  }
  return {};
}
