// Running a shell command in a test and taking what it prints: the tests read our files with
// independent readers (python3-dbfread, Perl's XBase) this way. Shared by every module's tests.
#pragma once

#include <cstdio>
#include <string>

namespace dbetest {

struct CommandResult {
    std::string output;  // standard output (add 2>&1 to the command for its errors too)
    bool ok = false;     // started and exited with status 0
};

inline CommandResult runCommand(const std::string& cmd) {
    CommandResult r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) {
        r.output = "cannot start: " + cmd;
        return r;
    }
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    r.ok = ::pclose(p) == 0;
    return r;
}

// What a shell command prints on standard output; a failed command adds "\nEXIT FAILURE".
inline std::string commandOutput(const std::string& cmd) {
    CommandResult r = runCommand(cmd);
    if (!r.ok) r.output += "\nEXIT FAILURE";
    return r.output;
}

}  // namespace dbetest
