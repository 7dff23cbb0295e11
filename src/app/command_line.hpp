#pragma once

#include <string>

#include <QStringList>

#include "app/remote/remote_request.hpp"

namespace dravolin::app {

// The program's options. Each asks the program already running for this user to do one thing
// (over the local socket of its single-instance guard), prints the status line that results and
// ends: a client, with no window, no banner and no lock of its own, so that a desktop shortcut
// can drive the program where global hotkeys do not reach (a Wayland session).
class CommandLine {
  public:
    // Exit statuses, as the help text lists them.
    static constexpr int DONE = 0;
    static constexpr int REFUSED = 1;
    static constexpr int BAD_USAGE = 2;
    static constexpr int NOT_RUNNING = 3;

    // What the arguments (the program's name first) ask for.
    struct Parsed {
        enum class What { request, help, version, bad_usage };
        What what = What::bad_usage;
        RemoteRequest request;  // for What::request
        std::string error;      // for What::bad_usage
    };
    static Parsed parse(const QStringList& arguments);
    // The help text, naming the program as it was called.
    static std::string help_text(const QString& program);

    // Parses the arguments, asks the running program, prints the outcome and returns the exit
    // status.
    static int run(int argc, char* argv[]);
};

}  // namespace dravolin::app
