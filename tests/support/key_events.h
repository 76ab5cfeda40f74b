#pragma once
// Keys as the console hands them out, built and told in words, for the tests of the
// terminal and of its key decoder.
#include <cstdint>
#include <string>

#include "runtime/console.h"

inline KeyEvent Key(uint8_t code, bool ctrl = false) {
  return {code, 0, false, ctrl};
}
inline KeyEvent Ext(uint8_t scan, bool ctrl = false) {
  return {0, scan, true, ctrl};
}

inline std::string Describe(const KeyEvent& k) {
  return (k.Extended ? "ext " + std::to_string(k.Scan) : std::to_string(k.Code)) +
         (k.Ctrl ? " ctrl" : "");
}
