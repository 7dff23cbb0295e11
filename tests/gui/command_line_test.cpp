// What the command line's arguments ask for, and the request line the program reads from them:
// every option, the ways of using it wrongly, and the lines a stray client may send.
#include <optional>
#include <string>

#include <QtTest>

#include "app/command_line.hpp"
#include "app/remote/remote_request.hpp"

using dravolin::app::CommandLine;
using dravolin::app::RemoteAnswer;
using dravolin::app::RemoteRequest;
using What = CommandLine::Parsed::What;

// Registers the enum with Qt's meta types, since addColumn, the rows and QFETCH pass each cell
// through QVariant. It has to stand at global scope, ahead of the first use of What as a column.
Q_DECLARE_METATYPE(What)

class CommandLineTest : public QObject {
    Q_OBJECT

  private slots:
    // The request line that the arguments make (empty for none), or the start of the error.
    void the_arguments_name_one_request_data() {
        // Qt Test runs this before the test of the same name without "_data". QFETCH finds a
        // column by its name, and each row must stream its cells in this order and with these very
        // types.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<What>("what");
        QTest::addColumn<QByteArray>("line_or_error");
        // Puts the program's name first, where an argument list carries it, so that a row gives
        // only what a user types.
        const auto request = [](const char* name, QStringList arguments, const QByteArray& line) {
            QTest::newRow(name) << (QStringList{"dravolin-spammer"} + arguments) << What::request
                                << line;
        };
        request("toggle", {"--toggle"}, "toggle\n");
        request("start", {"--start"}, "start\n");
        request("stop", {"--stop"}, "stop\n");
        request("status", {"--status"}, "status\n");
        request("show", {"--show"}, "show\n");
        request("quit", {"--quit"}, "quit\n");
        request("profile", {"--profile", "Raid night"}, "profile Raid night\n");
        request("profile=", {"--profile=Raid"}, "profile Raid\n");
        request("profile in UTF-8", {"--profile", QString::fromUtf8("Bêta 名前")},
                QString::fromUtf8("profile Bêta 名前\n").toUtf8());
        // Rows that make no request. The third cell is compared for bad_usage alone, so the help
        // and version rows leave it empty.
        const auto other = [](const char* name, QStringList arguments, What what,
                              const QByteArray& error) {
            QTest::newRow(name) << (QStringList{"dravolin-spammer"} + arguments) << what << error;
        };
        other("help", {"--help"}, What::help, "");
        other("-h", {"-h"}, What::help, "");
        // Help wins even though the request comes first, and the pair does not count as wrong use.
        other("help beside a request", {"--toggle", "--help"}, What::help, "");
        other("version", {"--version"}, What::version, "");
        other("-v", {"-v"}, What::version, "");
        other("unknown option", {"--tgogle"}, What::bad_usage, "Unknown option 'tgogle'");
        other("one dash", {"-toggle"}, What::bad_usage, "Unknown options");
        other("two requests", {"--start", "--stop"}, What::bad_usage, "one request at a time");
        // Repeating one option counts as a second request; the two are not merged.
        other("the same twice", {"--toggle", "--toggle"}, What::bad_usage, "one request");
        other("two profiles", {"--profile", "a", "--profile", "b"}, What::bad_usage, "one request");
        other("profile without a name", {"--profile"}, What::bad_usage, "Missing value");
        other("profile with an empty name", {"--profile", ""}, What::bad_usage,
              "--profile needs a profile's name");
        // Written out as it stands, this name would put "stop" on a line of its own, and one
        // request would be read as two.
        other("a name with a line break", {"--profile", "a\nstop"}, What::bad_usage,
              "a profile's name has no line break");
        // The line would take 8 bytes for "profile ", 1100 for the name and 1 for the line break,
        // 1109 in all. If the limit ever grows past that, this row needs a longer name.
        other("a name past the line's limit", {"--profile", QString(1100, 'n')}, What::bad_usage,
              "the profile's name is too long");
        other("a positional argument", {"toggle"}, What::bad_usage,
              "unexpected argument \"toggle\"");
        other("nothing but --", {"--"}, What::bad_usage, "no request given");
    }

    void the_arguments_name_one_request() {
        QFETCH(QStringList, arguments);
        QFETCH(What, what);
        QFETCH(QByteArray, line_or_error);
        const CommandLine::Parsed parsed = CommandLine::parse(arguments);
        QCOMPARE(parsed.what, what);
        if (what == What::request) {
            QCOMPARE(parsed.request.to_line(), line_or_error);
            // And the program reads the same request from it.
            const auto read = RemoteRequest::from_line(line_or_error.chopped(1));
            // chopped(1) took off the "\n", as from_line gets its lines without one. A failed
            // QVERIFY leaves the test here, before the empty result is dereferenced below.
            QVERIFY(read);
            QCOMPARE(read->to_line(), line_or_error);
        } else if (what == What::bad_usage) {
            // Compares the start only, so the rest of a message may change freely; a failure
            // prints the whole error.
            QVERIFY2(QByteArray::fromStdString(parsed.error).startsWith(line_or_error),
                     parsed.error.c_str());
        }
    }

    // Lines without their "\n", as the program's socket may get them from any client.
    void a_line_that_is_no_request_is_refused_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown word") << QByteArray("hello");
        QTest::newRow("upper case") << QByteArray("STATUS");
        QTest::newRow("a word with more") << QByteArray("status now");
        // The blank at the end is not trimmed away: the word must match exactly.
        QTest::newRow("a word with a blank") << QByteArray("toggle ");
        QTest::newRow("profile without a name") << QByteArray("profile");
        QTest::newRow("profile with a blank name") << QByteArray("profile ");
        QTest::newRow("not UTF-8") << QByteArray("profile \xff\xfe");
        // 0xC3 opens a two-byte sequence whose second byte never comes.
        QTest::newRow("UTF-8 cut short") << QByteArray("profile \xc3");
        // The length of 5 keeps the NUL in the array. Without it the text would end at the NUL and
        // become "stop", a good request.
        QTest::newRow("a NUL") << QByteArray("stop\0", 5);
    }

    void a_line_that_is_no_request_is_refused() {
        QFETCH(QByteArray, line);
        QVERIFY(!RemoteRequest::from_line(line));
    }

    void a_line_ended_as_telnet_ends_it_is_read() {
        // Telnet ends a line with "\r\n"; with the "\n" gone a "\r" is left, which is accepted
        // although a blank there is refused.
        const auto request = RemoteRequest::from_line("toggle\r");
        QVERIFY(request);
        QCOMPARE(request->kind, RemoteRequest::Kind::toggle);
    }

    void an_answer_is_one_line() {
        QCOMPARE(RemoteAnswer({true, "Status: Running"}).to_line(), "ok Status: Running\n");
        // A reason that names a profile with a line break cannot end the line early.
        QCOMPARE(RemoteAnswer({false, "no profile named \"a\nb\""}).to_line(),
                 "error no profile named \"a b\"\n");
        // Unlike a request, the answer is read here with its "\n" still on, and the text comes
        // back without it.
        const auto answer = RemoteAnswer::from_line("error no profile named \"X\"\n");
        QVERIFY(answer && !answer->ok);
        QCOMPARE(answer->text, std::string("no profile named \"X\""));
        // A line that opens with neither "ok" nor "error" gives no answer at all, rather than a
        // failed one.
        QVERIFY(!RemoteAnswer::from_line("Status: Running\n"));
    }
};

// Starts a core application without a GUI, so this test needs no display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
