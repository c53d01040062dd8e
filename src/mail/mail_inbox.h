// The game's own inbox: a worker thread that fetches the scheduler's mail from a Maildir
// a fetcher fills or from an IMAP mailbox, and keeps each such mail as an .eml file in
// the store folder, where the game takes it. Mail from anybody else, or without a game
// file, is left where it is, untouched (the mailbox may be the player's own).
//
// Maildir: the scheduler's mails of new/ are copied into the store and then moved into
// cur/ marked seen, as a mail reader would. IMAP: the unseen mails from the scheduler are
// searched and fetched by UID (which marks them seen on the server); one that turns out
// to hold no game file gets its unread mark back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "mail/mail_imap.h"

namespace cv {

struct InboxConfig {
    std::string source;  // a Maildir folder (ends in '/'), or imap:// or imaps:// URL
    std::string user;    // IMAP login; empty: none
    std::string password;
    int requireTls = -1;  // -1: only when logging in; 0 never; 1 always
    long timeoutSeconds = 60;
    long pollSeconds = 120;  // between fetches when nobody asks for one
    std::string schedulerAddress;
    std::string storeDir;  // ends in '/'
};

// What a fetcher remembers between fetches: the IMAP mails it read and left to the player
// (given back their unread mark), which later searches still find.
struct InboxMemory {
    std::set<unsigned long> leftUids;
};

// One fetch on the caller's thread: how many mails were kept, or -1 with error.
int FetchInboxOnce(const InboxConfig& config, const std::atomic<bool>* cancel, std::string& error,
                   InboxMemory* memory = nullptr);

class InboxFetcher {
public:
    ~InboxFetcher() { Stop(); }
    void Start(InboxConfig config);
    // Asks for a fetch now (after a send, say); never waits.
    void FetchSoon();
    // Ends a fetch in progress as soon as the transfer allows and joins the thread.
    void Stop();
    bool Running() const { return thread_.joinable(); }
    // Grows by one at the end of each fetch that kept at least one mail.
    int Arrivals() const { return arrivals_.load(); }
    int Fetches() const { return fetches_.load(); }

private:
    void Loop();

    InboxConfig config_;
    InboxMemory memory_;  // the fetch thread's alone
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool soon_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> arrivals_{0};
    std::atomic<int> fetches_{0};
};

}  // namespace cv
