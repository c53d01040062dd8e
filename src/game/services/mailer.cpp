/*
 * Sets up the mail layer from the settings and gives scripts a way to answer the address book
 * ahead of time. The game calls StartGameMail once the settings are loaded; picks are queued
 * before the dialog that takes them opens.
 */
#include "game/services/mailer.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "game/services/local_herald.h"
#include "game/services/script.h"
#include "game/services/settings.h"
#include "mail/mail_client.h"
#include "mail/mail_intake.h"
#include "platform/platform.h"

namespace cv {

bool StartGameMail() {
    bool headless = platform::Installed() && platform::Get().Headless();
    MailConfig config = ReadMailConfig(Settings().file, headless);
    // Has to stand between reading and starting: it overwrites the transport and folders the
    // settings gave.
    if (LocalPlay()) UseLocalMailFolders(config);
    // The herald's mail in the inbox of local play is read with GMime.
    StartMime();
    return StartMail(config);
}

void RegisterMailScriptCommands() {
    RegisterScriptCommand("pick", [](const std::string& args) {
        ScriptCommandResult r;
        std::istringstream in(args);
        std::vector<size_t> picks;
        std::string word;
        bool cancel = false;
        while (in >> word) {
            if (word == "cancel" || word == "none") {
                cancel = true;
                continue;
            }
            char* end = nullptr;
            long n = std::strtol(word.c_str(), &end, 10);
            // "3x" stops at the x and "abc" at its start, so both are refused, as is 0.
            if (end == word.c_str() || *end != 0 || n < 1) {
                r.error = "pick needs entry numbers from 1, or cancel";
                r.exitCode = 2;
                return r;
            }
            picks.push_back(static_cast<size_t>(n));
        }
        // True for picks mixed with cancel and for no words at all; past here an empty list means
        // cancel.
        if (cancel == !picks.empty()) {
            r.error = "pick needs entry numbers from 1, or cancel";
            r.exitCode = 2;
            return r;
        }
        QueuePickAnswer(picks);
        return r;
    });
}

}  // namespace cv
