// The game's side of the mail layer: starting it from the settings file and the headless
// script's answer to the address book.
#pragma once

namespace cv {

// GMime and StartMail with the [mail] section of the settings file; headless runs never start a
// desktop program.
bool StartGameMail();

// Adds the script command "pick N [M ...]" / "pick cancel": the entries (1-based, in the
// address book's order) the next address book dialog returns.
void RegisterMailScriptCommands();

}  // namespace cv
