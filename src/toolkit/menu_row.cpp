/*
 * Prints a menu string piece by piece, switching colours around each marked letter; a mark with
 * nothing after it is printed as ordinary text.
 */
#include "toolkit/menu_row.h"

#include "runtime/console.h"

void WriteMenuRow(std::string_view Row) {
  for (size_t at = Row.find(HotKeyMark); at != std::string_view::npos && at + 1 < Row.size();
       at = Row.find(HotKeyMark)) {
    WriteText(Row.substr(0, at));
    SetHotKeyColours();
    WriteText(Row.substr(at + 1, 1));
    SetNormalColours();
    Row.remove_prefix(at + 2);
  }
  WriteText(Row);
  LineBreak();
  LineBreak();
  CheckOutput();
}
