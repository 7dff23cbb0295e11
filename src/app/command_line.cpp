/*
 * Turns the command line into at most one request, sends it to the running program and maps the
 * outcome to an exit status. One option table feeds the parser, the choice of request and the
 * option list in the help. Parsing neither prints nor exits: it returns a result that the run then
 * acts on, and only a valid request gets as far as the socket. Text is held as QString while Qt
 * handles it and becomes UTF-8 for requests and output.
 */
#include "app/command_line.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include "app/single_instance.hpp"
#include "core/log.hpp"

namespace dravolin::app {

namespace {

using Kind = RemoteRequest::Kind;
using What = CommandLine::Parsed::What;

// One row of the option table. The first name is the one used to ask the parser whether the option
// is set and what its value is, so a row needs at least one name.
struct Option {
    QStringList names;
    QString value_name;  // empty for an option without a value
    const char* description;
    What what;
    Kind kind = Kind::show;  // for What::request
};

// Built on the first call and shared by all later ones. The order of the rows is the order of the
// help's list; the usage line is written out by hand, so a new request has to be added there too.
const std::vector<Option>& options() {
    static const std::vector<Option> OPTIONS = {
        {{"toggle"}, {}, "Start spamming, or stop it when it runs.", What::request, Kind::toggle},
        {{"start"}, {}, "Start spamming.", What::request, Kind::start},
        {{"stop"}, {}, "Stop spamming.", What::request, Kind::stop},
        {{"status"}, {}, "Only print the status line.", What::request, Kind::status},
        {{"show"}, {}, "Bring the window to the front.", What::request, Kind::show},
        {{"profile"},
         "NAME",
         "Show the profile NAME, as if chosen in the window.",
         What::request,
         Kind::profile},
        {{"quit"},
         {},
         "Stop spamming, release every key and end the program.",
         What::request,
         Kind::quit},
        {{"h", "help"}, {}, "Print this help.", What::help},
        {{"v", "version"}, {}, "Print the program's name and version.", What::version},
    };
    return OPTIONS;
}

CommandLine::Parsed bad_usage(std::string error) {
    return {What::bad_usage, {}, std::move(error)};
}

// "--profile NAME", "-h, --help".
QString spelled(const Option& option) {
    QStringList names;
    // One-letter names take a single dash, longer ones two: {"h", "help"} gives "-h, --help".
    for (const QString& name : option.names) names << (name.size() == 1 ? "-" : "--") + name;
    QString text = names.join(", ");
    if (!option.value_name.isEmpty()) text += " " + option.value_name;
    return text;
}

std::string to_utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// The request's line has room for the name, which cannot hold a line break.
std::optional<std::string> profile_name_problem(const std::string& name) {
    if (name.empty()) return "--profile needs a profile's name";
    if (name.find_first_of("\r\n") != std::string::npos)
        return "a profile's name has no line break";
    // The limit holds for the whole line, not the name alone, so the request is built and its
    // written form measured.
    const RemoteRequest request{Kind::profile, name};
    if (request.to_line().size() > RemoteRequest::LINE_LIMIT)
        return "the profile's name is too long";
    return std::nullopt;
}

QString usage_line(const QString& program) {
    return "Usage: " + program +
           " [--toggle | --start | --stop | --status | --show | --profile NAME | --quit]";
}

}  // namespace

// Checks go from general to particular: syntax, stray arguments, help and version, the number of
// options, then the request and its value. Thus "--help --start" gives help, but "--help extra" is
// bad usage, since a stray argument is refused first.
CommandLine::Parsed CommandLine::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    for (const Option& option : options()) {
        parser.addOption(QCommandLineOption(option.names, option.description, option.value_name));
    }
    // QCommandLineParser::parse only reports failure, such as an unknown option or a missing
    // value, where process would print a message and end the program itself.
    if (!parser.parse(arguments)) return bad_usage(to_utf8(parser.errorText()));
    if (!parser.positionalArguments().isEmpty()) {
        return bad_usage("unexpected argument \"" + to_utf8(parser.positionalArguments().first()) +
                         "\"");
    }
    // Help and version answer whatever else is asked.
    for (const What what : {What::help, What::version}) {
        for (const Option& option : options()) {
            if (option.what == what && parser.isSet(option.names.first())) return {what, {}, {}};
        }
    }
    // Each occurrence counts: "--profile a --profile b" is two requests.
    const QStringList given = parser.optionNames();
    if (given.size() != 1) {
        return bad_usage(given.isEmpty() ? "no request given" : "one request at a time");
    }
    for (const Option& option : options()) {
        // The parser gives the name as it was typed, which may be any of the option's names, so
        // the whole list is searched.
        if (!option.names.contains(given.first())) continue;
        RemoteRequest request{option.kind, {}};
        if (option.kind == Kind::profile) {
            request.profile = to_utf8(parser.value(option.names.first()));
            // Checked here, so that a name that cannot be sent is reported as bad usage before the
            // running program is contacted.
            if (auto problem = profile_name_problem(request.profile)) return bad_usage(*problem);
        }
        return {What::request, request, {}};
    }
    // Names outside the table have already failed in the parser, so the loop above finds its
    // option; this return completes the function.
    return bad_usage("no request given");
}

std::string CommandLine::help_text(const QString& program) {
    QString text = usage_line(program) +
                   "\n"
                   "\n"
                   "Without an option it opens its window, or brings the running program's window\n"
                   "to the front. With one, it asks the program running for this user to do one\n"
                   "thing, prints the status line that results (\"Status: Running\") and ends.\n"
                   "\n";
    // The longest spelling sets the column: "--profile NAME" has 14 characters, so each spelling
    // is padded to 16 and, after the indent of 2, the descriptions start at column 18, counted
    // from 0.
    int width = 0;
    for (const Option& option : options()) width = std::max(width, int(spelled(option).size()));
    for (const Option& option : options()) {
        text += "  " + spelled(option).leftJustified(width + 2) + option.description + "\n";
    }
    text +=
        "\n"
        "Exit status: 0 done; 1 the program refused the request or did not answer (the reason is\n"
        "printed); 2 bad usage; 3 the program is not running.";
    return to_utf8(text);
}

int CommandLine::run(int argc, char* argv[]) {
    // No display and no window: the core application is enough for the arguments (as UTF-16 on
    // Windows, whatever the code page) and the local socket.
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Drops the folder and the last suffix, so "/opt/tools/prog.exe" is shown as "prog".
    const QString program = QFileInfo(arguments.first()).completeBaseName();
    const Parsed parsed = parse(arguments);
    // Only a request leaves the switch; the other cases print their text and return without
    // touching the socket.
    switch (parsed.what) {
        case What::help:
            log_line(help_text(program));
            return DONE;
        case What::version:
            log_line(std::string("DRAVOLIN SPAMMER ") + DRAVOLIN_VERSION);
            return DONE;
        case What::bad_usage:
            error_line(to_utf8(program) + ": " + parsed.error + "\n" +
                       to_utf8(usage_line(program)) + "\n" + to_utf8(program) +
                       " --help lists the options.");
            return BAD_USAGE;
        case What::request:
            break;
    }
    // The outcome tells whether the request was delivered at all. The three failures are dealt
    // with first, since the answer is read only after them; of these, only an absent program has
    // its own status, the others share REFUSED.
    const SingleInstance::Asked asked = SingleInstance::ask_running_program(parsed.request);
    using Outcome = SingleInstance::Asked::Outcome;
    if (asked.outcome == Outcome::not_running) {
        error_line("DRAVOLIN SPAMMER is not running.");
        return NOT_RUNNING;
    }
    if (asked.outcome == Outcome::busy) {
        error_line("DRAVOLIN SPAMMER was too busy to take the request; it was not carried out.");
        return REFUSED;
    }
    if (asked.outcome == Outcome::stranger) {
        error_line("Error: the program's socket is held by " + asked.stranger +
                   ", not by this user; nothing was sent.");
        return REFUSED;
    }
    // No value means the reply could not be read as an answer, which is kept apart from an answer
    // that says no: that one carries its own reason in its text.
    const std::optional<RemoteAnswer> answer = RemoteAnswer::from_line(asked.answer);
    if (!answer) {
        error_line("DRAVOLIN SPAMMER did not answer.");
        return REFUSED;
    }
    if (!answer->ok) {
        error_line("Error: " + answer->text);
        return REFUSED;
    }
    log_line(answer->text);
    return DONE;
}

}  // namespace dravolin::app
