#include "app/run_app.hpp"

#include <QApplication>

#include "app/exit_signals.hpp"
#include "app/os/startup_checks.hpp"
#include "app/remote/remote_control.hpp"
#include "app/single_instance.hpp"
#include "core/engine/input_handler.hpp"
#include "gui/app.hpp"
#include "gui/session.hpp"

namespace dravolin::app {

int exec_main_window(gui::SpammerApp& window) {
    ExitSignals exit_signals;
    // Log-off and signals wait on no question.
    QObject::connect(&exit_signals, &ExitSignals::requested, &window,
                     &gui::SpammerApp::end_without_asking);
    // Ends every event loop, also that of a dialog open when the request comes.
    QObject::connect(&window, &gui::SpammerApp::closed, qApp, &QCoreApplication::quit);
    window.show();
    QApplication::exec();
    // The loop may have ended another way, with no one to answer a question; the close
    // sequence runs once.
    window.end_without_asking();
    exit_signals.finished();
    return 0;
}

int run_app() {
    use_x11_platform();
    static int argc = 1;
    static char name[] = "dravolin_spammer";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // Before the window and its listeners: a second program would bind every hotkey again.
    SingleInstance instance;
    if (!instance.claim()) return instance.defer_to_running();
    // The only run now: what a run before it left held (it was killed in a press) goes up.
    if (instance.holds_lock())
        get_input_handler().take_over_held_input(instance.folder().toStdString());
    gui::Session session;
    gui::SpammerApp window(session);
    // Later starts and the command line act on the session; answers still being read when the
    // window has closed get a moment before the program ends.
    RemoteControl remote(instance.server(), session);
    return exec_main_window(window);
}

}  // namespace dravolin::app
