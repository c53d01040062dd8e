// Local play: when the settings name neither a scheduler nor a mail transport, the herald
// of this machine decides the matches. The game's outbox is the herald's Maildir, and the
// herald's outgoing mail lands in the game's inbox folder, both in the user folder; the
// herald keeps its state (SQLite, secret, log) in a folder of its own there.
//
// The herald runs as a short-lived child, one "maildir" pass (take the mail, decide,
// send) each time the game has given it something: after a send and at start, so a
// match left open by an earlier run is resumed. Nothing listens on the network, nothing
// is polled but the child's exit once a frame, and no herald outlives the game.
#pragma once

#include <string>

#include "mail/mail_client.h"

namespace cv {

bool LocalPlay();

std::string LocalHeraldDir();      // the herald's state, settings and Maildir
std::string LocalHeraldMaildir();  // where the game's mail goes
std::string LocalInboxDir();       // where the herald's mail comes

// The titles' words for the mode: "Local play" or "Herald: ADDRESS".
std::string PlayModeText();

// In local play: the game's outbox is the herald's Maildir (new/), its kept copies in
// mail/sent of the user folder.
void UseLocalMailFolders(MailConfig& config);

// Writes the herald's settings and starts a pass when an earlier run left a herald
// state behind. Logs and goes on when the herald cannot be had.
void StartLocalHerald();

// Asks for a pass (from any thread, e.g. a send's worker): started at the next frame,
// or once the running one has ended.
void WakeLocalHerald();
// Once a frame: notices the end of a pass, starts one asked for; a mail that arrived while
// a pass ran gets one more.
void PollLocalHerald();
// Waits for the pass (and any it asked for) to end: for scripts and the end of the game.
void WaitForLocalHerald();
// At the end of the game: waits a few seconds for a running pass, then stops it.
void StopLocalHerald();

// Grows by one whenever a herald pass ends, so screens see new mail without polling.
int HeraldPassesEnded();

// Adds the script command "herald-wait": waits for the local herald's pass to end.
void RegisterLocalHeraldScriptCommands();

}  // namespace cv
