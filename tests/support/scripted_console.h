#pragma once
// The scripted console: the backend of the tests. It hands out a list of keys one by one
// as the program waits for them, keeps a copy of the screen at every key read and wait,
// records tones and delays (which take no time), and ends the run with CodeScriptEnd
// when its keys run out.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/console.h"

struct ScriptedKey {
  KeyEvent Event;
  // Typed ahead: already waiting before the program asks, so a flush discards it.
  bool TypedAhead;
};

struct ToneRecord {
  unsigned Hz;
  unsigned Ms;
  size_t KeysRead;  // keys handed out before the tone
  bool Waited;      // it lasted its time (no key was waiting)
};

struct ScreenShot {
  ScreenModel Screen;
  bool ForRead;  // a key read (true) or a wait that takes nothing (false)
};

class ScriptedConsole : public ConsoleBackend {
 public:
  ScriptedConsole() = default;

  // Building the script.
  ScriptedConsole& Keys(std::string_view text);  // each byte one key
  ScriptedConsole& Key(uint8_t code, bool ctrl = false);
  ScriptedConsole& Ext(uint8_t scan);    // an extended key: 0, then scan
  ScriptedConsole& Ahead(uint8_t code);  // a key typed ahead
  ScriptedConsole& AheadExt(uint8_t scan);
  ScriptedConsole& Enter() { return Key(13); }
  ScriptedConsole& Esc() { return Key(27); }

  uint8_t Mode = 3;  // the video mode byte InitDisplay reads
  // Every console write fails with FailStatus from the key read FailFrom on (0-based)
  // until the key read FailUntil, as a full or closed terminal would.
  size_t FailFrom = SIZE_MAX;
  size_t FailUntil = SIZE_MAX;
  int FailStatus = 5;

  // What the run left.
  std::vector<ScreenShot> Shots;
  std::vector<ToneRecord> Tones;
  std::vector<unsigned> Delays;
  std::vector<bool> CursorChanges;  // every SetCursorVisible call
  size_t KeysRead = 0;
  size_t Waits = 0;  // waits for a key that take nothing
  size_t ShowCalls = 0;
  size_t KeysLeft() const { return script_.size(); }

  // ConsoleBackend
  void Show(const ScreenModel& screen) override;
  KeyEvent ReadKey() override;
  bool KeyWaiting() override;
  void WaitForKey() override;
  void Tone(unsigned Hz, unsigned Ms, bool Wait) override;
  void Delay(unsigned Ms) override;
  void SetCursorVisible(bool Visible) override;
  uint8_t VideoMode() override { return Mode; }

  size_t BeepCount() const;  // 800 Hz tones

 private:
  std::deque<ScriptedKey> script_;
  bool frontPressed_ = false;  // the front key has been pressed by a wait
};

// Reading a screen.
std::string RowText(const ScreenModel& s, int row);  // 80 characters
std::string TextAt(const ScreenModel& s, int col, int row, int len);
uint8_t AttrAt(const ScreenModel& s, int col, int row);
uint8_t CharAt(const ScreenModel& s, int col, int row);
