/*
 * Plays a queue of keys to the program and records what it does in between. ReadKey takes the
 * front key, while WaitForKey just marks it as pressed and leaves it for the next read. Both
 * photograph the screen first, and both throw ProgramEnd when the queue is empty, which ends a run
 * that asks for more keys than the script holds.
 */
#include "support/scripted_console.h"

#include "base/program_end.h"

namespace {
KeyEvent Plain(uint8_t code, bool ctrl) {
  return KeyEvent{code, 0, false, ctrl};
}
KeyEvent Extended(uint8_t scan) {
  return KeyEvent{0, scan, true, false};
}
}  // namespace

ScriptedConsole& ScriptedConsole::Keys(std::string_view text) {
  for (char ch : text) script_.push_back({Plain(static_cast<uint8_t>(ch), false), false});
  return *this;
}
ScriptedConsole& ScriptedConsole::Key(uint8_t code, bool ctrl) {
  script_.push_back({Plain(code, ctrl), false});
  return *this;
}
ScriptedConsole& ScriptedConsole::Ext(uint8_t scan) {
  script_.push_back({Extended(scan), false});
  return *this;
}
ScriptedConsole& ScriptedConsole::Ahead(uint8_t code) {
  script_.push_back({Plain(code, false), true});
  return *this;
}
ScriptedConsole& ScriptedConsole::AheadExt(uint8_t scan) {
  script_.push_back({Extended(scan), true});
  return *this;
}

void ScriptedConsole::Show(const ScreenModel&) {
  ++ShowCalls;
}

KeyEvent ScriptedConsole::ReadKey() {
  // Checked before the key is handed out: with FailFrom 2 the fault starts as the third key is
  // asked for. If FailUntil is the same number, the second line wins and no fault stays.
  if (KeysRead == FailFrom) SetOutputFault(FailStatus);
  if (KeysRead == FailUntil) SetOutputFault(0);
  if (script_.empty()) throw ProgramEnd{CodeScriptEnd};
  // The screen as the user sees it when pressing the key.
  Shots.push_back({::Screen(), true});
  KeyEvent key = script_.front().Event;
  script_.pop_front();
  // The mark belonged to the key just taken, not to the one now in front.
  frontPressed_ = false;
  ++KeysRead;
  return key;
}

bool ScriptedConsole::KeyWaiting() {
  // An ordinary key counts as not yet pressed, so a loop that discards waiting keys stops before
  // it.
  return !script_.empty() && (frontPressed_ || script_.front().TypedAhead);
}

void ScriptedConsole::WaitForKey() {
  if (script_.empty()) throw ProgramEnd{CodeScriptEnd};
  ++Waits;
  Shots.push_back({::Screen(), false});
  frontPressed_ = true;
}

void ScriptedConsole::Tone(unsigned Hz, unsigned Ms, bool Wait) {
  Tones.push_back({Hz, Ms, KeysRead, Wait});
}
void ScriptedConsole::Delay(unsigned Ms) {
  Delays.push_back(Ms);
}
void ScriptedConsole::SetCursorVisible(bool Visible) {
  CursorChanges.push_back(Visible);
}

size_t ScriptedConsole::BeepCount() const {
  size_t n = 0;
  for (const auto& t : Tones) n += t.Hz == 800 ? 1 : 0;
  return n;
}

std::string RowText(const ScreenModel& s, int row) {
  return TextAt(s, 1, row, ScreenCols);
}

std::string TextAt(const ScreenModel& s, int col, int row, int len) {
  std::string out;
  // Columns and rows count from 1. Text past the right edge is cut: on 80 columns, column 78 with
  // length 10 gives three characters.
  for (int c = col; c < col + len && c <= ScreenCols; ++c)
    out.push_back(static_cast<char>(s.Cells[row - 1][c - 1].Ch));
  return out;
}

uint8_t AttrAt(const ScreenModel& s, int col, int row) {
  return s.Cells[row - 1][col - 1].Attr;
}
uint8_t CharAt(const ScreenModel& s, int col, int row) {
  return s.Cells[row - 1][col - 1].Ch;
}
