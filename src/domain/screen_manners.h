#pragma once
// The screens' manners a student may choose (the configuration's [screens] table). Every
// one is off by default, and with every one off the screens behave exactly as they always
// have. Plain data: the configuration reader fills it, the program's start hands it on.

struct ScreenManners {
  bool FullFieldsWait = false;      // a text field typed full waits for Enter
  bool NumbersStartEmpty = false;   // number fields start empty, in insert mode
  bool AccentedLetters = false;     // text fields take every code page 437 letter
  bool WideSemester = false;        // semester entry's field is 11 wide, as stored
  bool ChooseAmongMatches = false;  // D and C list the classes a key names, and ask
  bool GpaUnderRules = false;       // G counts under the configuration's rules
};
