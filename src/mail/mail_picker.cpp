#include "mail/mail_picker.h"

#include "cvutil/cvu_log.h"
#include "osutil/osutil.h"
#include "platform/platform.h"

namespace cv {
namespace {

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One line of the dialog's list: no line breaks, and never read as an option.
std::string ListText(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
    }
    if (!out.empty() && out[0] == '-') out.insert(out.begin(), ' ');
    return out;
}

}  // namespace

DialogProgram FindDialogProgram(const std::string& configured) {
    DialogProgram d;
    auto kindOf = [](const std::string& program) {
        std::string base = BaseName(program);
        if (base == "zenity") return DialogKind::Zenity;
        if (base == "kdialog") return DialogKind::Kdialog;
        return DialogKind::None;
    };
    if (!configured.empty()) {
        DialogKind kind = kindOf(configured);
        if (kind != DialogKind::None && os::ProgramOnPath(configured)) d = {kind, configured};
        return d;
    }
    for (const char* name : {"zenity", "kdialog"}) {
        if (os::ProgramOnPath(name)) return {kindOf(name), name};
    }
    return d;
}

bool ParseDialogSelection(const std::string& output, size_t entryCount,
                          std::vector<size_t>& picks) {
    picks.clear();
    size_t i = 0;
    while (i < output.size()) {
        if (output[i] < '0' || output[i] > '9') {
            ++i;
            continue;
        }
        size_t value = 0;
        bool tooBig = false;
        while (i < output.size() && output[i] >= '0' && output[i] <= '9') {
            if (value > entryCount) tooBig = true;
            if (!tooBig) value = value * 10 + static_cast<size_t>(output[i] - '0');
            ++i;
        }
        if (tooBig || value == 0 || value > entryCount) return false;
        picks.push_back(value - 1);
    }
    return true;
}

DialogOutcome RunAddressDialog(const DialogProgram& dialog,
                               const std::vector<AddressEntry>& entries, const std::string& title) {
    DialogOutcome outcome;
    std::vector<std::string> argv;
    std::string input;
    const std::string prompt = "Choose the e-mail address:";
    if (dialog.kind == DialogKind::Zenity) {
        // The list goes through standard input: no length limit, no option parsing.
        argv = {dialog.program,   "--list",        "--title=" + title, "--text=" + prompt,
                "--multiple",     "--separator=|", "--hide-column=1",  "--print-column=1",
                "--width=520",    "--height=420",  "--column=#",       "--column=Name",
                "--column=E-mail"};
        for (size_t i = 0; i < entries.size(); ++i) {
            input += std::to_string(i + 1) + "\n";
            input += ListText(entries[i].name) + "\n";
            input += ListText(entries[i].address) + "\n";
        }
    } else if (dialog.kind == DialogKind::Kdialog) {
        argv = {dialog.program, "--title", title, "--checklist", prompt};
        for (size_t i = 0; i < entries.size(); ++i) {
            std::string label = entries[i].name.empty()
                                    ? entries[i].address
                                    : entries[i].name + " <" + entries[i].address + ">";
            argv.push_back(std::to_string(i + 1));
            argv.push_back(ListText(label));
            argv.push_back("off");
        }
    } else {
        return outcome;
    }
    std::string output;
    int status = os::RunProgram(argv, input.empty() ? nullptr : &input, &output);
    if (status == 1) {
        outcome.kind = DialogOutcome::Cancelled;
    } else if (status != 0) {
        LogMessage("Mail: the address book dialog failed (status %i)\n", status);
    } else if (ParseDialogSelection(output, entries.size(), outcome.picks)) {
        outcome.kind = DialogOutcome::Chosen;
    } else {
        LogMessage("Mail: the address book dialog gave an answer that names no entry\n");
    }
    return outcome;
}

}  // namespace cv
