// The herald's settings file: a [herald] section of its own and the game's [mail] section.
#pragma once

#include <cstdint>
#include <string>

#include "mail/mail_client.h"

namespace cv::herald {

constexpr const char* kHeraldSection = "herald";
constexpr const char* kImapPasswordEnv = "TILTMATCH_HERALD_IMAP_PASSWORD";

struct Limits {
    int invitesPerSenderPerDay = 10;      // send-to-friend and challenges to strangers
    int invitesPerRecipientPerMonth = 2;  // one address is never mailed more than this
    int refusalRepliesPerDay = 3;         // answers to mail that carries no usable file
};

struct HeraldSettings {
    std::string configPath;
    std::string address;   // the herald's own mail address, as the games know it
    std::string stateDir;  // ends in '/'
    std::string database;
    std::string secret;     // seeds every match; never logged
    std::string catalogue;  // the item catalogue; empty: catalogue.txt beside the program
    int normalGameId = 8;
    // When set, only mail whose receiving server recorded dmarc=pass is taken. AuthServId
    // names that server; without it only the topmost Authentication-Results counts.
    bool requireDmarc = false;
    std::string authServId;
    Limits limits;
    // House knights answer challenges sent to them, and "Find Me An Opponent" meets one
    // when no player has waited for houseKnightDelay seconds (0: at once, as in local play).
    // Each accepted file is acknowledged to its sender with a receipt.
    bool receipts = true;
    bool houseKnights = false;
    int64_t houseKnightDelay = 3600;
    // An open challenge's challenged knight is reminded once after remindAfter seconds,
    // and after expireAfter the challenge ends unplayed (0: never, for either).
    int64_t remindAfter = 3 * 24 * 3600;
    int64_t expireAfter = 7 * 24 * 3600;
    // A "Find Me An Opponent" nobody was paired with ends after this (0: never).
    int64_t findOpponentExpireAfter = 3 * 24 * 3600;
    // The login of `tiltmatch-herald imap`: the password comes from imapPasswordFile
    // (readable by its owner only) or the environment's kImapPasswordEnv.
    std::string imapUser;
    std::string imapPasswordFile;
    std::string productTitle = "Corvane Tiltmatch!";
    std::string webSite = "http://www.corvane.example";
    std::string noticeLine = "Corvane Tiltmatch! (c) Corvane. All rights reserved.";
    MailConfig mail;
};

// $XDG_CONFIG_HOME/corvane-tiltmatch/herald.ini (default ~/.config/...).
std::string DefaultHeraldConfigPath();

// Reads the file, settles the state folder (created) and the secret: Secret, else the
// file SecretFile names (readable by its owner only), else a secret made once and kept
// in the state folder. False with error naming the file and the cause.
bool LoadHeraldSettings(const std::string& path, HeraldSettings& out, std::string& error);

// The first line of a file that holds a secret (what: "secret", "IMAP password"), which
// must be a regular file of ours that nobody else may read. False with error naming the
// file and the cause.
bool ReadPrivateFile(const std::string& path, const char* what, std::string& secret,
                     std::string& error);

}  // namespace cv::herald
