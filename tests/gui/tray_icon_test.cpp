// The tray icon where the desktop has a tray (Windows, and Wine's tray under Wine): it is
// placed in the tray and its tool tip follows Start, a pause and Stop, with the run's figures.
// Where there is none (the offscreen platform), nothing shows and the window works as before. The
// clicks on the icon itself are the X11 test's, which has a tray whose icons it can find on the
// screen.
#include <memory>
#include <string>

#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>
#ifdef _WIN32
#include <windows.h>
#endif

#include "core/engine/humanizer.hpp"
#include "core/engine/input_handler.hpp"
#include "core/engine/spammer.hpp"
#include "core/focus/window_focus.hpp"
#include "core/input/hotkey_capture_manager.hpp"
#include "core/platform/fake/fake_injection.hpp"
#include "core/platform/fake/fake_listeners.hpp"
#include "core/platform/fake/fake_windowing.hpp"
#include "gui/app.hpp"
#include "gui/components/controls_panel.hpp"
#include "gui/components/right_panel.hpp"
#include "gui/tray_icon.hpp"
#include "profiles/profile_store.hpp"

using namespace dravolin;
using namespace dravolin::gui;

namespace {

constexpr int PATIENCE_MS = 10000;  // generous: Wine is slow; catches a hang, measures nothing

template <typename T, typename Base>
std::unique_ptr<Base> keep(T*& raw) {
    auto owned = std::make_unique<T>();
    raw = owned.get();
    return owned;
}

// The icons in the tray window that Wine shows where the X display has no tray.
int wine_tray_icons() {
    int count = 0;
#ifdef _WIN32
    HWND tray = FindWindowW(L"__winex11_standalone_tray", nullptr);
    for (HWND icon = nullptr;
         tray != nullptr && (icon = FindWindowExW(tray, icon, L"__winex11_tray_icon", nullptr));) {
        ++count;
    }
#endif
    return count;
}

// The window on fakes with a profile whose one target is "Game", in front at first.
struct Rig {
    explicit Rig(const ProfileData& profile) {
        windowing->set_foreground_title("Game");
        store.save_profile(profile);
    }
    QTemporaryDir directory;
    FakeInjection* injection = nullptr;
    FakeWindowing* windowing = nullptr;
    InputHandler input{nullptr, keep<FakeInjection, InjectionBackend>(injection)};
    WindowFocusManager focus{keep<FakeWindowing, WindowingBackend>(windowing)};
    Spammer spammer{nullptr, &input, &focus};
    FakeListeners listeners;
    HotkeyCaptureManager manager{listeners.factory()};
    ProfileStore store{directory.filePath("profiles").toStdString()};
};

ProfileData game_profile() {
    ProfileData profile;
    profile.name = "A";
    profile.keys = {"a"};
    profile.target_windows = "Game";
    profile.pause_on_unfocus = true;
    return profile;
}

}  // namespace

class TrayIconTest : public QObject {
    Q_OBJECT

  private slots:
    void the_tool_tip_follows_the_state() {
        Rig rig(game_profile());
        QCOMPARE(wine_tray_icons(), 0);
        Session session(&rig.spammer, &rig.manager, &rig.store);
        auto app_owned = std::make_unique<SpammerApp>(session);
        SpammerApp& app = *app_owned;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        if (!QSystemTrayIcon::isSystemTrayAvailable()) QSKIP("no tray on this desktop");
        QSystemTrayIcon& icon = app.tray_icon()->icon();
        QVERIFY(icon.isVisible());
        QCOMPARE(icon.toolTip(), QStringLiteral("DRAVOLIN SPAMMER: Stopped"));

        ControlsPanel& controls = *app.right_panel->controls_panel();
        // The status on the first line; the run's figures, while it presses, on the second, as
        // under the status line.
        const auto status_line = [&icon] { return icon.toolTip().section('\n', 0, 0); };
        QTest::mouseClick(controls.start_button(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(status_line(), QStringLiteral("DRAVOLIN SPAMMER: Running"),
                                  PATIENCE_MS);
        QTRY_VERIFY_WITH_TIMEOUT(icon.toolTip().endsWith(" presses/s"), PATIENCE_MS);
        QCOMPARE(icon.toolTip().section('\n', 1), QString::fromStdString(controls.detail_text()));
        rig.windowing->set_foreground_title("Chat");
        QTRY_COMPARE_WITH_TIMEOUT(icon.toolTip(),
                                  QStringLiteral("DRAVOLIN SPAMMER: Paused (window unfocused)"),
                                  PATIENCE_MS);
        QTest::mouseClick(controls.stop_button(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(icon.toolTip(), QStringLiteral("DRAVOLIN SPAMMER: Stopped"),
                                  PATIENCE_MS);
        // In the tray: the shell gives the icon its place on the screen; Wine, which does not
        // tell an icon's place, shows it in its own tray window.
        QVERIFY2(icon.geometry().isValid() || wine_tray_icons() == 1, "the icon is in no tray");
        // The window gone, its icon leaves the tray.
        app_owned.reset();
        QTRY_COMPARE_WITH_TIMEOUT(wine_tray_icons(), 0, PATIENCE_MS);
    }

    // A run limited to 40 presses, started with a click: the window shows the rate and what is
    // left under the status; the run ends by itself, Stopped as after Stop, and the figures go,
    // in the window and on the tray alike.
    void the_window_shows_the_figures_of_a_limited_run() {
        ProfileData profile = game_profile();
        profile.timing.delay_ms = 40;
        profile.stop_after = StopAfter{StopAfter::Unit::presses, 40};
        Rig rig(profile);
        Session session(&rig.spammer, &rig.manager, &rig.store);
        SpammerApp app(session);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        ControlsPanel& controls = *app.right_panel->controls_panel();
        QTest::mouseClick(controls.start_button(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            controls.detail_text().find(" presses/s \u00b7 ") != std::string::npos, PATIENCE_MS);
        QVERIFY(QString::fromStdString(controls.detail_text()).endsWith(" presses left"));
        QTRY_COMPARE_WITH_TIMEOUT(controls.status_text(), std::string("Status: Stopped"),
                                  PATIENCE_MS);
        QCOMPARE(controls.detail_text(), std::string());
        QCOMPARE(rig.spammer.action_count(), 40);
        QCOMPARE(app.tray_icon()->icon().toolTip(), QStringLiteral("DRAVOLIN SPAMMER: Stopped"));
    }
};

QTEST_MAIN(TrayIconTest)
#include "tray_icon_test.moc"
