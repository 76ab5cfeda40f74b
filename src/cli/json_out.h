#pragma once
// JSON written as a stream: each element is made and written on its own, the brackets
// around them by hand, so no whole document is ever held in memory.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/command_io.h"
#include "domain/grading.h"

using Json = nlohmann::ordered_json;

inline std::string JsonDump(const Json& Value) {
  return Value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The average as a number (the Float48 value exactly) or null.
inline Json GpaNumber(const GpaTotals& Totals) {
  Float48 average;
  if (!AverageOf(Totals, average)) return nullptr;
  return Float48ToDouble(average);
}

// Writes "[" before the first element and "," before each later one.
struct JsonArray {
  std::FILE* Out;
  bool First = true;
  // What goes in front of the next element, for one written by hand.
  void Separate() {
    Put(Out, First ? "\n    " : ",\n    ");
    First = false;
  }
  void Element(const Json& Value) {
    Separate();
    Put(Out, JsonDump(Value));
  }
  void Close() { Put(Out, First ? "]" : "\n  ]"); }
};
