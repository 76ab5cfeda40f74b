#pragma once
// The rescue copy: when a run ends with unsaved changes other than by quitting (a
// termination signal, a failed save, memory running out, any failure), the list as it
// stood is written as an ordinary record file, mode 0600, and the data file is left as
// it was. Tried in turn: beside the data file, the user's state directory
// ($XDG_STATE_HOME/grades, else ~/.local/state/grades), $TMPDIR (else /tmp); a place
// reached through a foreign link (link_target.h) is not used, and the copy is always
// made exclusively, mode 0600, never through a link. A fatal signal while it is written
// removes the piece.
#include <string>

// Start of a run: no copy, nothing to keep.
void ResetRescueCopy();
// The list now is the one in the file (just loaded, or just saved): later changes are the
// session's.
void NoteListMatchesFile();
// At the end of a run with code: writes the copy when the code is a failure and the list
// changed since it was loaded. Allocates nothing. RescueCopyPath then tells where.
void WriteRescueCopy(int code);
// The copy's path, or null.
const char* RescueCopyPath();
// "the classes of this session are kept in PATH".
std::string RescueMessage(const char* path);
// What the end of the run says of the session's classes: where the copy is, or, when no
// place would take it, "the classes of this session could not be kept: " and each
// place's reason; "" when no copy was needed.
std::string RescueEndMessage();
