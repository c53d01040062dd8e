// The game's inbox: the scheduler's mails kept as .eml files in mail/inbox/ of the user
// folder, whoever put them there. In local play the herald of this machine writes them;
// otherwise the fetcher brings them from the mailbox the settings name:
//
//   [mail]
//   Inbox = DIR                     a Maildir a mail fetcher fills
//   Inbox = imaps://host/INBOX      or imap://; ImapUser, ImapPasswordFile (mode 600)
//   ImapRequireTls = 0|1            default: only when logging in
//   InboxPoll = SECONDS             between fetches (default 120)
//   ResendAfter = SECONDS           a move without a receipt is offered again (6 hours)
//
// Receipts are taken silently into the ledger of sent moves; challenges and results are
// the "new files" the titles count and open.
#pragma once

#include <cstdint>
#include <string>

namespace cv {

// From the settings, after the mail layer started; logs (never a password) and goes on
// without a fetcher when the inbox cannot be had.
void StartGameInbox();
void StopGameInbox();

// After a send: a fetch at once (the herald's receipt may be on its way).
void FetchInboxSoon();

std::string InboxStoreDir();

// Grows whenever mail may have come (a fetch kept some, a local herald pass ended), so a
// screen can look again without polling the folder every frame.
int InboxArrivals();

// Takes the receipts waiting in the store, then counts the game files not yet opened.
int UnreadInboxCount();

// Opens the oldest game file of the store (the mail moved into read/, the file saved
// into received/) as a received file. True when a file was opened.
bool OpenNextInboxFile();

// Seconds after which a move without a receipt is offered again.
int64_t ResendDelaySeconds();

// Adds the script commands "inbox-wait" (waits for the fetch in progress and one more)
// and "inbox-wait-file [SECONDS]" (fetches until a game file came that no earlier one saw).
void RegisterInboxScriptCommands();

}  // namespace cv
