// The address-book dialog on the desktop: a list dialog of zenity or kdialog, run as a
// program of its own (no shell).
#pragma once

#include <string>
#include <vector>

#include "mail/mail_vcard.h"

namespace cv {

enum class DialogKind { None, Zenity, Kdialog };

struct DialogProgram {
    DialogKind kind = DialogKind::None;
    std::string program;  // the executable to run
};

// The configured program ("zenity", "kdialog" or a path to either; empty: the first of
// the two found on PATH). Kind None when nothing usable is there.
DialogProgram FindDialogProgram(const std::string& configured);

struct DialogOutcome {
    enum Kind { Cancelled, Chosen, Failed } kind = Failed;
    std::vector<size_t> picks;  // 0-based entry positions, as chosen
};

DialogOutcome RunAddressDialog(const DialogProgram& dialog,
                               const std::vector<AddressEntry>& entries, const std::string& title);

// The 1-based numbers a dialog printed ("2|5", "\"2\" \"5\"", one a line...), as 0-based
// positions; false when a number is not an entry.
bool ParseDialogSelection(const std::string& output, size_t entryCount, std::vector<size_t>& picks);

}  // namespace cv
