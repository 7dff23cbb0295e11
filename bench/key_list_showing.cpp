// The time the window takes to show a profile with a long key list, and the memory it keeps:
// the window over the real session, engine and profile store, on fake input backends, with
// Qt's offscreen platform unless another is asked for. Each profile holds N copies of "a", as a
// file edited by hand or by a script might. Prints one line per size.
//
//   build/linux/bench/key_list_showing [N ...]      (default: 100 1000 20000)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

#include "core/engine/humanizer.hpp"
#include "core/engine/input_handler.hpp"
#include "core/engine/spammer.hpp"
#include "core/focus/window_focus.hpp"
#include "core/input/hotkey_capture_manager.hpp"
#include "core/platform/fake/fake_injection.hpp"
#include "core/platform/fake/fake_listeners.hpp"
#include "core/platform/fake/fake_windowing.hpp"
#include "gui/app.hpp"
#include "gui/components/key_config_panel.hpp"
#include "gui/components/left_panel.hpp"
#include "gui/session.hpp"
#include "process_usage.hpp"
#include "profiles/profile_store.hpp"

using namespace dravolin;
using Clock = std::chrono::steady_clock;

namespace {

ProfileData profile_of(std::size_t key_count) {
    ProfileData profile;
    profile.name = "Long " + std::to_string(key_count);
    profile.keys.assign(key_count, "a");
    return profile;
}

// Until the window has laid out and painted what the profile brought: the posted layout and
// paint events, and the deferred deletion of the tags before.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {100, 1000, 20000};
    int qt_argc = 1;
    QApplication application(qt_argc, argv);

    Humanizer humanizer;
    InputHandler input(&humanizer, std::make_unique<FakeInjection>());
    WindowFocusManager focus(std::make_unique<FakeWindowing>());
    Spammer spammer(&humanizer, &input, &focus);
    FakeListeners listeners;
    HotkeyCaptureManager manager(listeners.factory());
    // An empty folder of its own: the bench writes no profile anywhere.
    QTemporaryDir folder;
    ProfileStore store(folder.path().toStdString());
    gui::Session session(&spammer, &manager, &store);
    gui::SpammerApp window(session);
    window.show();
    settle();
    const double idle_mb = bench::rss_mb(::getpid());
    std::printf("window with an empty list: %.1f MB resident\n", idle_mb);

    for (const std::size_t size : sizes) {
        const Clock::time_point start = Clock::now();
        session.apply_profile(profile_of(size));
        const double applied = ms_since(start);
        settle();
        const double shown = ms_since(start);
        const std::size_t tags = window.left_panel->key_config_panel()->tags().size();
        std::printf(
            "%6zu keys: shown in %8.1f ms (profile applied %7.1f ms), %4zu tags, %.1f MB "
            "resident\n",
            size, shown, applied, tags, bench::rss_mb(::getpid()));
        // Back to an empty list, so that each size starts alike.
        session.apply_profile(profile_of(0));
        settle();
    }
    return 0;
}
