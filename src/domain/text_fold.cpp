/*
 * Upper-cases code page 437 text byte by byte: UpperCased and Folded each build a new string
 * through UpperCp437, while TrimBlanks copies nothing and only narrows the view it is given, so
 * its result lasts no longer than the caller's text.
 */
#include "domain/text_fold.h"

#include <cstdint>

char UpperCp437(char C) {
  // Unsigned, since where char is signed 0x81 and up would be negative and match no case below.
  const auto u = static_cast<uint8_t>(C);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 'a' + 'A');
  switch (u) {
    case 0x81:  // ü
      return static_cast<char>(0x9A);
    case 0x82:  // é
      return static_cast<char>(0x90);
    case 0x84:  // ä
      return static_cast<char>(0x8E);
    case 0x86:  // å
      return static_cast<char>(0x8F);
    case 0x87:  // ç
      return static_cast<char>(0x80);
    case 0x91:  // æ
      return static_cast<char>(0x92);
    case 0x94:  // ö
      return static_cast<char>(0x99);
    case 0xA4:  // ñ
      return static_cast<char>(0xA5);
    default:
      return C;
  }
}

std::string UpperCased(std::string_view Cp437) {
  std::string out(Cp437);
  for (char& c : out) c = UpperCp437(c);
  return out;
}

std::string Folded(std::string_view Cp437) {
  std::string out;
  out.reserve(Cp437.size());
  for (char c : Cp437)
    if (c != ' ') out.push_back(UpperCp437(c));
  return out;
}

std::string_view TrimBlanks(std::string_view Text) {
  while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
  while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
  return Text;
}
