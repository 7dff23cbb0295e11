/*
 * Translates requests and answers to and from the single text lines that the two sides exchange.
 * Requests go through one word table in both directions, so a word is written and recognised
 * alike. Parsing is strict: a line that does not fit exactly gives nothing rather than a guess.
 */
#include "app/remote/remote_request.hpp"

#include <array>
#include <string_view>
#include <utility>

#include <QString>
#include <QStringDecoder>

namespace dravolin::app {

namespace {

using Kind = RemoteRequest::Kind;

constexpr std::array<std::pair<Kind, std::string_view>, 7> WORDS = {{
    {Kind::show, "show"},
    {Kind::start, "start"},
    {Kind::stop, "stop"},
    {Kind::toggle, "toggle"},
    {Kind::status, "status"},
    {Kind::profile, "profile"},
    {Kind::quit, "quit"},
}};

constexpr std::string_view OK_HEAD = "ok ";
constexpr std::string_view ERROR_HEAD = "error ";

bool is_utf8(const QByteArray& text) {
    // Stateless: a sequence cut off at the end is an error too, not one left for more text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result is turned into a string, so this otherwise unneeded
    // variable is what lets hasError() see the errors.
    const QString decoded = decoder.decode(text);
    return !decoder.hasError();
}

// Borrows the bytes without copying; the array must outlive the view.
std::string_view view(const QByteArray& text) {
    return {text.constData(), static_cast<std::size_t>(text.size())};
}

}  // namespace

QByteArray RemoteRequest::to_line() const {
    std::string line;
    for (const auto& [word_kind, word] : WORDS) {
        if (word_kind == kind) line = word;
    }
    if (kind == Kind::profile) line += " " + profile;
    line += '\n';
    return QByteArray::fromStdString(line);
}

std::optional<RemoteRequest> RemoteRequest::from_line(const QByteArray& line) {
    if (!is_utf8(line)) return std::nullopt;
    std::string_view text = view(line);
    if (text.ends_with('\r')) text.remove_suffix(1);  // a client that ends its lines as telnet does
    // Only the first blank divides: "profile My Set" gives blank 7 and the name "My Set". Without
    // a blank, substr takes the whole text as the word.
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    for (const auto& [kind, known] : WORDS) {
        if (word != known) continue;
        RemoteRequest request{kind, {}};
        if (kind != Kind::profile) {
            // Even a trailing blank makes a plain word invalid: "stop " is refused.
            if (blank != std::string_view::npos) return std::nullopt;
        } else {
            // "profile " is 8 long with its blank at 7, so 7 + 1 equals the size and the empty
            // name is refused.
            if (blank == std::string_view::npos || blank + 1 == text.size()) return std::nullopt;
            request.profile = std::string(text.substr(blank + 1));
        }
        return request;
    }
    return std::nullopt;
}

QByteArray RemoteAnswer::to_line() const {
    std::string line(ok ? OK_HEAD : ERROR_HEAD);
    // A line break inside the text would end the answer early for the reader.
    for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';
    return QByteArray::fromStdString(line);
}

std::optional<RemoteAnswer> RemoteAnswer::from_line(QByteArray line) {
    if (line.endsWith('\n')) line.chop(1);
    const std::string_view text = view(line);
    for (const bool ok : {true, false}) {
        const std::string_view head = ok ? OK_HEAD : ERROR_HEAD;
        // The head includes its blank, so a bare "ok" or the busy line matches neither.
        if (text.starts_with(head)) return RemoteAnswer{ok, std::string(text.substr(head.size()))};
    }
    return std::nullopt;
}

}  // namespace dravolin::app
