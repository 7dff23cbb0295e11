#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>

namespace dravolin::app {

// What a command line asks of the running program over its local socket, and the answer. Each
// is one line of UTF-8 ended by "\n": the request a word ("toggle"), or "profile" and a profile's
// name; the answer "ok " and the status line that results ("ok Status: Running"), or "error "
// and the reason. The program answers and the asking side closes the connection: on Windows a
// pipe that its server closes first loses what its client has not read yet.
struct RemoteRequest {
    enum class Kind { show, start, stop, toggle, status, profile, quit };

    // The longest request line, "\n" included: room for a long profile name in any script, and
    // little for a stray client to make the program hold.
    static constexpr int LINE_LIMIT = 1024;

    Kind kind = Kind::show;
    std::string profile;  // the name, for Kind::profile

    // The line, "\n" included.
    QByteArray to_line() const;
    // The request a line names, without its "\n"; nothing for anything else (an unknown word,
    // a profile without a name, text that is not UTF-8).
    static std::optional<RemoteRequest> from_line(const QByteArray& line);
};

struct RemoteAnswer {
    // What the program writes instead, on a connection it takes no request from because too
    // many are open at once, before it closes it: the request was not read, and may come again.
    static constexpr std::string_view BUSY_LINE = "busy\n";

    bool ok = false;
    std::string text;  // the status line, or the reason

    // The line, "\n" included; a line break in the text becomes a blank.
    QByteArray to_line() const;
    // The answer a line holds, with or without its "\n"; nothing for anything else.
    static std::optional<RemoteAnswer> from_line(QByteArray line);
};

}  // namespace dravolin::app
