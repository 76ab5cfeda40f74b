// Arbitrary key streams through the whole program, over a small data file made from the
// first bytes of the input. At every key the list is well formed (it ends, no field is
// longer than its capacity, its count is its length) and the output position
// and window lie inside 80x25; the program always comes back for another key; the data
// file changes only through the main menu's S, after which nothing more is read, and a
// saved file is a well-formed list.
//
// Input: byte 0 picks the number of classes (12: no file at all), byte 1 seeds their
// fields; then one key per byte, except that 0xFF x is the extended key x, 0xFE x is x
// with Ctrl held, 0xFD x is x typed ahead and 0xFC x the extended key x typed ahead.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/grades_app.h"
#include "base/program_end.h"
#include "domain/course_list.h"
#include "domain/course_record.h"
#include "domain/float48.h"
#include "domain/float48_text.h"
#include "memory_files.h"
#include "support/scripted_console.h"

namespace {

constexpr size_t R = sizeof(CourseRecord);
constexpr size_t MaxKeys = 3000;
constexpr size_t MaxCallsPerKey = 20000;  // console calls without a key read: a hang

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "keys_fuzzer: %s\n", what);
  std::abort();
}

void Expect(bool ok, const char* what) {
  if (!ok) Finding(what);
}

bool MarkerSet(const uint8_t* rec) {
  return rec[103] | rec[104] | rec[105] | rec[106];
}

template <uint8_t N>
bool Fits(const CountedString<N>& s) {
  return s.Length <= N;
}

// ---- the fixture

Float48 Number(const char* text) {
  std::string t(text);
  size_t dot = t.find('.');
  std::string ip = t.substr(0, dot), fp = dot == std::string::npos ? "" : t.substr(dot + 1);
  Float48 out = Float48Zero;
  DecimalToFloat48(false, ip, fp, 0, out);
  return out;
}

template <size_t N>
const char* Pick(const char* const (&table)[N], uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return table[(state >> 16) % N];
}

// Few distinct values, so that a typed course number and section meet a class often.
std::string Fixture(size_t count, uint8_t seed) {
  static const char* const sections[] = {"A1", "B2", "A1", "C3 ", "a1", "", "LAB1"};
  static const char* const numbers[] = {"101", "230.5", "101", "999", "1000", "0", "7"};
  static const char* const teachers[] = {"SMITH", "", "JONES-MILLER AND SOMEBODY"};
  static const char* const credits[] = {"3", "4", "X", "", "0", "9"};
  static const char* const grades[] = {"A", "B+", "C-", "F", "E", "a", "", "A-"};
  static const char* const names[] = {"INTRO", "", "A COURSE NAME OF EXACTLY FORTY CHARACTER"};
  static const char* const semesters[] = {"FALL 2024", "SPRING 2025", ""};
  uint32_t state = seed;
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    CourseRecord r;
    std::memset(&r, 0, sizeof r);
    r.Section.Assign(Pick(sections, state));
    r.CourseNumber = Number(Pick(numbers, state));
    r.Teacher.Assign(Pick(teachers, state));
    r.Credits.Assign(Pick(credits, state));
    r.Grade.Assign(Pick(grades, state));
    r.CourseName.Assign(Pick(names, state));
    r.Semester.Assign(Pick(semesters, state));
    r.Reserved[0] = static_cast<uint8_t>(i);
    uint32_t marker = i + 1 < count ? 1 + (state & 0xFFFF) : 0;
    std::memcpy(r.Next, &marker, 4);
    out.append(reinterpret_cast<const char*>(&r), R);
  }
  if (count == 0) out.assign(R, '\0');  // a saved empty list
  return out;
}

// ---- the watched console

struct Watch {
  size_t Records = 0;   // records in the file at the start
  size_t KeysRead = 0;  // keys handed out
  size_t Calls = 0;     // console calls since the last key
  int LastKey = -1;     // the code of the key read last (-1: none yet)
  bool LastExtended = false;
  bool FileWasThere = false;  // GRDBK2 held at least one record at the start
  size_t SavedAt = 0;         // keys read when the save changed the file (0: no save)
  bool Changed = false;
  std::string ListAtSave;  // the records when the save began (their Next bytes aside)
} g;

void CheckScreen() {
  const ScreenModel& s = Screen();
  Expect(s.Col >= 1 && s.Col <= ScreenCols && s.Row >= 1 && s.Row <= ScreenRows,
         "the output position left the screen");
  Expect(s.WindowLeft >= 1 && s.WindowLeft <= s.WindowRight && s.WindowRight <= ScreenCols &&
             s.WindowTop >= 1 && s.WindowTop <= s.WindowBottom && s.WindowBottom <= ScreenRows,
         "the output window left the screen");
  if (++g.Calls > MaxCallsPerKey) Finding("the program works on without reading a key");
}

void CheckList() {
  const CourseRecord* head = Head();
  Expect(head != nullptr, "the list has no head");
  // One record per key at most can have joined (semester entry adds one per class).
  const size_t bound = g.Records + g.KeysRead + 1;
  size_t n = 0;
  for (const CourseRecord* r = head; r != nullptr; r = NextCourse(r)) {
    Expect(++n <= bound, "the list does not end");
    Expect(Fits(r->Section) && Fits(r->Teacher) && Fits(r->Credits) && Fits(r->Grade) &&
               Fits(r->CourseName) && Fits(r->Semester),
           "a text is longer than its field");
  }
  Expect(CourseCount() == n, "the list's count is not its length");
}

void OnChange(const std::string&) {
  if (g.KeysRead == 0) {
    Expect(!g.FileWasThere, "a file with classes was changed at start-up");
    return;
  }
  Expect(!g.LastExtended && (g.LastKey == 'S' || g.LastKey == 's'),
         "the file was written by a key other than S");
  if (!g.Changed) {
    g.SavedAt = g.KeysRead;
    // The list as it stands when the save begins is what the file must then hold.
    g.ListAtSave.clear();
    for (const CourseRecord* r = Head(); r != nullptr; r = NextCourse(r))
      g.ListAtSave.append(reinterpret_cast<const char*>(r), R);
  }
  g.Changed = true;
}

class WatchedConsole : public ScriptedConsole {
 public:
  void Show(const ScreenModel& screen) override {
    CheckScreen();
    ScriptedConsole::Show(screen);
  }
  KeyEvent ReadKey() override {
    CheckScreen();
    CheckList();
    Expect(!g.Changed, "a key was read after the save");
    KeyEvent k = ScriptedConsole::ReadKey();
    Shots.clear();  // the copies are for tests; here they only cost time
    ++g.KeysRead;
    g.Calls = 0;
    g.LastExtended = k.Extended;
    g.LastKey = k.Extended ? k.Scan : k.Code;
    return k;
  }
  bool KeyWaiting() override {
    CheckScreen();
    return ScriptedConsole::KeyWaiting();
  }
  void WaitForKey() override {
    CheckScreen();
    ScriptedConsole::WaitForKey();
    Shots.clear();
  }
  void Tone(unsigned Hz, unsigned Ms, bool Wait) override {
    CheckScreen();
    ScriptedConsole::Tone(Hz, Ms, Wait);
    if (Tones.size() > 64) Tones.clear();
  }
  void Delay(unsigned Ms) override {
    CheckScreen();
    ScriptedConsole::Delay(Ms);
  }
};

// The saved file is the list as it was when the save began: every record byte for byte
// but its marker, which is non-zero in all but the last.
void CheckSaved(const std::string& file) {
  Expect(file.size() == g.ListAtSave.size(), "the saved file is not the list");
  const size_t n = file.size() / R;
  const auto* b = reinterpret_cast<const uint8_t*>(file.data());
  const auto* want = reinterpret_cast<const uint8_t*>(g.ListAtSave.data());
  for (size_t i = 0; i < n; ++i) {
    Expect(std::memcmp(b + i * R, want + i * R, 103) == 0, "a saved record is not the list's");
    Expect(MarkerSet(b + i * R) == (i + 1 < n), "a saved marker is wrong");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return -1;
  const size_t count = data[0] % 13;
  const bool absent = count == 12;
  const std::string initial = absent ? std::string() : Fixture(count, data[1]);

  WatchedConsole sc;
  size_t keys = 0;
  for (size_t i = 2; i < size && keys < MaxKeys; ++i, ++keys) {
    const uint8_t b = data[i];
    if (b >= 0xFC && i + 1 < size) {
      const uint8_t x = data[++i];
      if (b == 0xFF) sc.Ext(x);
      if (b == 0xFE) sc.Key(x, true);
      if (b == 0xFD) sc.Ahead(x);
      if (b == 0xFC) sc.AheadExt(x);
    } else {
      sc.Key(b);
    }
  }

  ResetMemoryFiles();
  if (!absent) PutMemoryFile("GRDBK2", initial);
  g = Watch{};
  g.Records = absent ? 0 : count;
  g.FileWasThere = !absent;
  SetMemoryChangeHook(OnChange);

  const int code = RunGrades(sc, MemorySystemCalls());
  static const bool verbose = std::getenv("GRADES_FUZZ_VERBOSE") != nullptr;
  if (verbose)
    std::fprintf(stderr, "keys_fuzzer: %zu classes%s, %zu keys read of %zu, code %d, %s\n", count,
                 absent ? " (no file)" : "", g.KeysRead, keys, code,
                 g.Changed ? "saved" : "not saved");

  Expect(code == 0 || code == CodeScriptEnd, "the run ended with a failure");
  Expect(Head() == nullptr, "the list was not released at the end");
  Expect(MemoryOpenDescriptors() == 0, "a file left open");
  Expect(MemoryFileCount() == 1, "a file other than GRDBK2 is left");
  const std::string* file = MemoryFile("GRDBK2");
  Expect(file != nullptr, "GRDBK2 is gone");
  if (g.Changed) {
    Expect(code == 0 && g.KeysRead == g.SavedAt, "the program went on after the save");
    CheckSaved(*file);
  } else {
    Expect(*file == initial, "the file changed without a save");
    if (code == 0) Expect(g.LastKey == 'Y' && !g.LastExtended, "a normal end without S or Y");
  }
  return 0;
}
