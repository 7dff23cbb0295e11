#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/remote/remote_request.hpp"

namespace dravolin::app {

// One running program per user: a second one would bind every global hotkey again, so each
// press would reach two engines. The first start holds a lock file in the per-user runtime
// folder and listens on a local socket; a later start finds the lock held, asks the first one
// over the socket to show its window and ends. The command line asks it in the same way. A lock
// whose process has gone (a crash, a kill) is taken over: QLockFile records the holder's process
// and boot, and finds such a lock stale. Where the runtime folder cannot be written, the lock goes
// to a private folder of the user's in the temporary folder instead, which every start finds alike.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    // `folder`: where the lock (and on Linux the socket) lives; empty for the per-user
    // runtime folder ($XDG_RUNTIME_DIR on Linux, %TEMP% on Windows).
    explicit SingleInstance(const QString& folder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock and listens for later starts. False when a running program holds it. When
    // the lock can be written neither in the folder nor in the fallback, says so in one line and
    // returns true: the program then runs without the guard rather than not at all.
    bool claim();

    // Whether this program holds the lock: it is then the only one running.
    bool holds_lock() const;
    // Where the lock is: the folder given, or the one it fell back to.
    QString folder() const { return _folder; }

    // For a start that found the program running: asks it to show its window, prints one line
    // and returns the exit status (0).
    int defer_to_running() const;

    // What asking the running program came to: its answer line, or why there is none.
    struct Asked {
        // busy: the program took no request for the whole patience (too many connections);
        // stranger: the socket's other end is another user's process, which was told nothing.
        enum class Outcome { answered, not_running, no_answer, busy, stranger };
        Outcome outcome = Outcome::not_running;
        QByteArray answer;
        std::string stranger;  // for Outcome::stranger: whose it is ("user 1001")
    };
    // Sends one request to the program that holds the lock in this folder and returns its answer;
    // a program that is there but busy is asked again for a few seconds.
    Asked ask(const RemoteRequest& request) const;
    // For the command line, which takes no lock: asks the program running for this user,
    // wherever its lock is (the runtime folder, or else the fallback).
    static Asked ask_running_program(const RemoteRequest& request);

    // Where later starts and the command line connect; it listens once `claim` has taken the
    // lock.
    QLocalServer& server() { return _server; }

  private:
    enum class Claim { taken, held_by_another, cannot_write };
    Claim _claim_in(const QString& folder);
    // Takes a lock that names this very process: a run before it had the same id (Wine hands
    // out the same ids on every start) and ended without removing it. True when taken.
    bool _take_lock_left_under_own_id();
    // Takes a lock that names a live process of another user. True when taken.
    bool _take_lock_of_a_stranger();
    // The process the lock in the folder names, when it is of this machine.
    std::optional<qint64> _lock_holder() const;
    void _listen();
    Asked _ask_once(const RemoteRequest& request) const;

    QString _folder;
    std::vector<std::string> _skipped_folders;  // runtime folders passed over, each with why
    std::unique_ptr<QLockFile> _lock;
    QString _server_name;
    QLocalServer _server;
};

}  // namespace dravolin::app
