// Every end of the program through the fatal-exit handler: the code and its message.
#include "runtime/fatal_exit.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "base/program_end.h"
#include "runtime/console.h"
#include "support/fixture.h"

namespace {

TEST(FatalExit, CodesAndTheirMessages) {
  struct Case {
    int code;
    bool message;
  } cases[] = {{0, false},   {100, true}, {101, true}, {203, true}, {255, false},
               {256, false}, {13, true},  {-1, false}, {-2, true}};
  for (const Case& c : cases) {
    // The run ends at the menu's key read with the code, as a failing feature would.
    struct Failing : ScriptedConsole {
      int code = 0;
      KeyEvent ReadKey() override { throw ProgramEnd{code}; }
    } sc;
    sc.code = c.code;
    TempDir dir;
    EXPECT_EQ(RunProgram(sc), c.code);
    std::string row2 = RowText(Screen(), 2);
    std::string expected = FatalText + std::to_string(c.code);
    if (c.message) {
      EXPECT_EQ(row2.substr(0, expected.size()), expected);
    } else {
      EXPECT_EQ(row2, std::string(80, ' ')) << c.code;
    }
    if (c.code != 0) {
      EXPECT_EQ(RowText(Screen(), 1), std::string(80, ' ')) << "cleared";
    }
  }
}

TEST(FatalExit, OutOfMemoryEndsWith203) {
  struct NoMemory : ScriptedConsole {
    KeyEvent ReadKey() override { throw std::bad_alloc(); }
  } sc;
  TempDir dir;
  EXPECT_EQ(RunProgram(sc), 203);
  EXPECT_NE(RowText(Screen(), 2).find("TERMINATION CODE IS.........203"), std::string::npos);
}

}  // namespace
