#pragma once
// JSON written as text, as a stream: each element is made and written on its own, the
// brackets around them by hand, so no whole document is ever held in memory. Strings are
// escaped (invalid UTF-8 becomes U+FFFD); every Float48 is a JSON number, its shortest
// decimal that reads back as the same six bytes; nothing follows the locale.
#include <cstdint>
#include <string>
#include <string_view>

#include "domain/float48.h"

void AppendJsonString(std::string& Out, std::string_view Utf8);
std::string JsonString(std::string_view Utf8);
// A Float48 as a JSON number: its shortest decimal.
std::string JsonNumber(const Float48& Value);

// One object, its members in the order added: {"a":1,"b":"x"}.
struct JsonObject {
  std::string Text = "{";

  JsonObject& Raw(std::string_view Name, std::string_view Json);
  JsonObject& String(std::string_view Name, std::string_view Utf8) {
    return Raw(Name, JsonString(Utf8));
  }
  JsonObject& Int(std::string_view Name, int64_t Value) { return Raw(Name, std::to_string(Value)); }
  JsonObject& Number(std::string_view Name, const Float48& Value) {
    return Raw(Name, JsonNumber(Value));
  }
  JsonObject& Bool(std::string_view Name, bool Value) {
    return Raw(Name, Value ? "true" : "false");
  }
  JsonObject& Null(std::string_view Name) { return Raw(Name, "null"); }
  // The finished object.
  std::string Close() const { return Text + "}"; }
};
