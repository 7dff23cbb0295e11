// The tray icon where the desktop has a tray (Windows, and Wine's tray under Wine): it is
// placed in the tray and its tool tip follows Start, a pause and Stop. Where there is none (the
// offscreen platform), nothing shows and the window works as before. The clicks on the icon
// itself are the X11 test's, which has a tray whose icons it can find on the screen.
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

}  // namespace

class TrayIconTest : public QObject {
    Q_OBJECT

  private slots:
    void the_tool_tip_follows_the_state() {
        QTemporaryDir directory;
        FakeInjection* injection = nullptr;
        FakeWindowing* windowing = nullptr;
        InputHandler input(nullptr, keep<FakeInjection, InjectionBackend>(injection));
        WindowFocusManager focus(keep<FakeWindowing, WindowingBackend>(windowing));
        windowing->set_foreground_title("Game");
        Spammer spammer(nullptr, &input, &focus);
        FakeListeners listeners;
        HotkeyCaptureManager manager(listeners.factory());
        ProfileStore store(directory.filePath("profiles").toStdString());
        ProfileData profile;
        profile.name = "A";
        profile.keys = {"a"};
        profile.target_windows = "Game";
        profile.pause_on_unfocus = true;
        QVERIFY(store.save_profile(profile));

        QCOMPARE(wine_tray_icons(), 0);
        Session session(&spammer, &manager, &store);
        auto app_owned = std::make_unique<SpammerApp>(session);
        SpammerApp& app = *app_owned;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        if (!QSystemTrayIcon::isSystemTrayAvailable()) QSKIP("no tray on this desktop");
        QSystemTrayIcon& icon = app.tray_icon()->icon();
        QVERIFY(icon.isVisible());
        QCOMPARE(icon.toolTip(), QStringLiteral("DRAVOLIN SPAMMER: Stopped"));

        ControlsPanel& controls = *app.right_panel->controls_panel();
        QTest::mouseClick(controls.start_button(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(icon.toolTip(), QStringLiteral("DRAVOLIN SPAMMER: Running"),
                                  PATIENCE_MS);
        windowing->set_foreground_title("Chat");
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
};

QTEST_MAIN(TrayIconTest)
#include "tray_icon_test.moc"
