#include "maintenance/course_lookup.h"

#include "core/console.h"

void ShowNoMatch() {
  ClearScreen();
  GotoXY(15, 12);
  WriteLine("NO MATCH FOUND...IT DOES NOT EXIST!!.....PRESS ANY KEY");
  CheckOutput();
  // The key stays waiting; the next menu's flush discards it.
  WaitForKey();
}
