// The tray icon in a real XEmbed tray (trayer) under Xvfb, used as a player does: the pointer
// rests on the icon for its tool tip, a right click opens its menu, a left click shows the
// window; xdotool is the hand. The engine presses on a recording backend, the desktop's
// foreground title is the test's, the hotkeys listen on fakes.
#include <cstdlib>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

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

constexpr int PATIENCE_MS = 5000;  // generous: catches a hang, measures nothing

void xdotool(const QString& arguments) {
    const QByteArray command = ("xdotool " + arguments).toUtf8();
    QVERIFY2(std::system(command.constData()) == 0, command.constData());
}

QString at(const QPoint& point) {
    return QStringLiteral("mousemove %1 %2").arg(point.x()).arg(point.y());
}

template <typename T, typename Base>
std::unique_ptr<Base> keep(T*& raw) {
    auto owned = std::make_unique<T>();
    raw = owned.get();
    return owned;
}

HumanizerConfig quick_timing() {
    HumanizerConfig config;
    config.base_delay = 0.004;
    config.gaussian_stddev = 0.0005;
    config.jitter_range = 0;
    config.min_press_duration = 0.002;
    config.max_press_duration = 0.002;
    config.micro_pause_chance = 0;
    return config;
}

// Key "a", toggle on F6, spamming only while "Game" is in front.
ProfileData game_profile() {
    ProfileData data;
    data.name = "A";
    data.keys = {"a"};
    data.target_windows = "Game";
    data.pause_on_unfocus = true;
    return data;
}

}  // namespace

class TrayIconX11Test : public QObject {
    Q_OBJECT

  private:
    QProcess tray_host;
    QTemporaryDir directory;
    FakeInjection* injection = nullptr;
    FakeWindowing* windowing = nullptr;
    std::unique_ptr<Humanizer> humanizer;
    std::unique_ptr<InputHandler> input;
    std::unique_ptr<WindowFocusManager> focus;
    std::unique_ptr<Spammer> spammer;
    FakeListeners listeners;
    std::unique_ptr<HotkeyCaptureManager> manager;
    std::unique_ptr<ProfileStore> store;
    std::unique_ptr<Session> session;
    std::unique_ptr<SpammerApp> app;

    TrayIcon& tray() const { return *app->tray_icon(); }
    ControlsPanel& controls() const { return *app->right_panel->controls_panel(); }
    QPoint icon_centre() const { return tray().icon().geometry().center(); }
    bool wait_for_state(SpammerState state) const {
        return QTest::qWaitFor([&] { return spammer->state() == state; }, PATIENCE_MS);
    }

    // The pointer leaves the icon and comes back to rest on it: the tool tip shows anew.
    QString hovered_tool_tip() {
        QToolTip::hideText();
        xdotool("mousemove 5 500");
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, PATIENCE_MS)) return {};
        // Into the icon and a step within it, as a hand moves: a tool tip wakes on a move.
        xdotool(at(icon_centre() - QPoint(3, 0)));
        QTest::qWait(100);
        xdotool(at(icon_centre()));
        if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, PATIENCE_MS)) {
            return QStringLiteral("(no tool tip)");
        }
        return QToolTip::text();
    }

    // Right-clicks the icon and clicks the menu's entry that starts with `text`.
    void pick_from_menu(const QString& text) {
        xdotool(at(icon_centre()) + " click 3");
        QMenu& menu = tray().menu();
        QVERIFY(QTest::qWaitFor([&] { return menu.isVisible(); }, PATIENCE_MS));
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions()) {
            if (action->text().startsWith(text)) chosen = action;
        }
        QVERIFY2(chosen != nullptr, qPrintable(text));
        // The menu ignores a release that follows its opening too closely.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        xdotool(at(menu.mapToGlobal(menu.actionGeometry(chosen).center())) + " click 1");
        QVERIFY(QTest::qWaitFor([&] { return !menu.isVisible(); }, PATIENCE_MS));
    }

  private slots:
    void initTestCase() {
        // An XEmbed tray in the screen's top right corner, as a desktop panel has one.
        tray_host.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "pixel",
                                   "--width", "80", "--height", "32", "--SetDockType", "true"});
        QVERIFY2(tray_host.waitForStarted(PATIENCE_MS), "trayer is not installed");
        QVERIFY2(
            QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, PATIENCE_MS),
            "no tray appeared");
    }

    void cleanupTestCase() {
        tray_host.kill();
        tray_host.waitForFinished(PATIENCE_MS);
    }

    void init() {
        humanizer = std::make_unique<Humanizer>(quick_timing());
        input = std::make_unique<InputHandler>(humanizer.get(),
                                               keep<FakeInjection, InjectionBackend>(injection));
        focus =
            std::make_unique<WindowFocusManager>(keep<FakeWindowing, WindowingBackend>(windowing));
        windowing->set_foreground_title("Game");
        spammer = std::make_unique<Spammer>(humanizer.get(), input.get(), focus.get());
        manager = std::make_unique<HotkeyCaptureManager>(listeners.factory());
        store = std::make_unique<ProfileStore>(directory.filePath("profiles").toStdString());
        QVERIFY(store->save_profile(game_profile()));
        session = std::make_unique<Session>(spammer.get(), manager.get(), store.get());
        app = std::make_unique<SpammerApp>(*session);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        // Embedded: the tray has given the icon its place.
        QVERIFY(QTest::qWaitFor([&] { return tray().icon().geometry().isValid(); }, PATIENCE_MS));
    }

    void cleanup() {
        app.reset();
        session.reset();
        store.reset();
        manager.reset();
        spammer.reset();
        focus.reset();
        input.reset();
        humanizer.reset();
    }

    // The tool tip the player sees on the icon, and the icon's mark, follow Start, a pause and
    // Stop.
    void the_icon_follows_the_state() {
        QCOMPARE(hovered_tool_tip(), QStringLiteral("DRAVOLIN SPAMMER: Stopped"));
        const qint64 stopped_icon = tray().icon().icon().cacheKey();

        QTest::mouseClick(controls().start_button(), Qt::LeftButton);
        QVERIFY(wait_for_state(SpammerState::RUNNING));
        // Its second line gives the run's figures.
        QTRY_COMPARE_WITH_TIMEOUT(tray().icon().toolTip().section('\n', 0, 0),
                                  QStringLiteral("DRAVOLIN SPAMMER: Running"), PATIENCE_MS);
        QCOMPARE(hovered_tool_tip(), QStringLiteral("DRAVOLIN SPAMMER: Running"));
        const qint64 running_icon = tray().icon().icon().cacheKey();
        QVERIFY(running_icon != stopped_icon);

        windowing->set_foreground_title("Chat");
        QTRY_COMPARE_WITH_TIMEOUT(tray().icon().toolTip(),
                                  QStringLiteral("DRAVOLIN SPAMMER: Paused (window unfocused)"),
                                  PATIENCE_MS);
        QCOMPARE(hovered_tool_tip(), QStringLiteral("DRAVOLIN SPAMMER: Paused (window unfocused)"));
        QVERIFY(tray().icon().icon().cacheKey() != running_icon);
        QVERIFY(tray().icon().icon().cacheKey() != stopped_icon);

        QTest::mouseClick(controls().stop_button(), Qt::LeftButton);
        QVERIFY(wait_for_state(SpammerState::STOPPED));
        QTRY_COMPARE_WITH_TIMEOUT(tray().icon().toolTip(),
                                  QStringLiteral("DRAVOLIN SPAMMER: Stopped"), PATIENCE_MS);
        QCOMPARE(tray().icon().icon().cacheKey(), stopped_icon);
    }

    // Start and Stop from the menu name the toggle key as the buttons do; Quit takes the close
    // box's path: the engine stops, nothing stays held, the window is closed.
    void its_menu_starts_stops_and_quits() {
        QCOMPARE(tray().start_stop_action().text(), QStringLiteral("▶ Start (F6)"));
        pick_from_menu("▶ Start");
        QVERIFY(wait_for_state(SpammerState::RUNNING));
        QTRY_COMPARE_WITH_TIMEOUT(tray().start_stop_action().text(), QStringLiteral("■ Stop (F6)"),
                                  PATIENCE_MS);
        QVERIFY(QTest::qWaitFor([&] { return !injection->calls().empty(); }, PATIENCE_MS));

        pick_from_menu("■ Stop");
        QVERIFY(wait_for_state(SpammerState::STOPPED));

        pick_from_menu("▶ Start");
        QVERIFY(wait_for_state(SpammerState::RUNNING));
        QSignalSpy closed(app.get(), &SpammerApp::closed);
        pick_from_menu("Quit");
        QVERIFY(closed.wait(PATIENCE_MS) || closed.count() == 1);
        QCOMPARE(spammer->state(), SpammerState::STOPPED);
        QVERIFY(!manager->is_running());
        QVERIFY(!app->isVisible());
        bool held = false;
        for (const auto& call : injection->calls()) held = call.is_down();
        QVERIFY(!held);
    }

    // The menu opened while spamming has the keyboard, and the window manager still names the
    // game active: nothing is pressed while it is open, the tool tip says why, and the run goes
    // on when Escape closes it.
    void the_open_menu_holds_the_presses_back() {
        QTest::mouseClick(controls().start_button(), Qt::LeftButton);
        QVERIFY(wait_for_state(SpammerState::RUNNING));
        QVERIFY(QTest::qWaitFor([&] { return injection->calls().size() >= 4; }, PATIENCE_MS));

        xdotool(at(icon_centre()) + " click 3");
        QMenu& menu = tray().menu();
        QVERIFY(QTest::qWaitFor([&] { return menu.isVisible(); }, PATIENCE_MS));
        const QString paused =
            QStringLiteral("DRAVOLIN SPAMMER: Paused (this program's menu is open)");
        QTRY_COMPARE_WITH_TIMEOUT(tray().icon().toolTip(), paused, PATIENCE_MS);
        const std::size_t at_open = injection->calls().size();
        QTest::qWait(3000);
        QCOMPARE(injection->calls().size(), at_open);
        QVERIFY(menu.isVisible());
        QCOMPARE(tray().icon().toolTip(), paused);

        xdotool("key Escape");
        QVERIFY(QTest::qWaitFor([&] { return !menu.isVisible(); }, PATIENCE_MS));
        // Its second line gives the run's figures.
        QTRY_COMPARE_WITH_TIMEOUT(tray().icon().toolTip().section('\n', 0, 0),
                                  QStringLiteral("DRAVOLIN SPAMMER: Running"), PATIENCE_MS);
        QVERIFY(QTest::qWaitFor([&] { return injection->calls().size() > at_open; }, PATIENCE_MS));
        QTest::mouseClick(controls().stop_button(), Qt::LeftButton);
        QVERIFY(wait_for_state(SpammerState::STOPPED));
    }

    // A panel started after the program (or started again) gets the icon.
    void the_icon_goes_into_a_tray_that_comes_later() {
        cleanupTestCase();
        QVERIFY(
            QTest::qWaitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, PATIENCE_MS));
        initTestCase();
        QVERIFY(QTest::qWaitFor([&] { return tray().icon().geometry().isValid(); }, PATIENCE_MS));
        QCOMPARE(hovered_tool_tip(), QStringLiteral("DRAVOLIN SPAMMER: Stopped"));
    }

    // A left click on the icon brings a hidden window back.
    void a_left_click_shows_the_window() {
        app->hide();
        QVERIFY(QTest::qWaitFor([&] { return !app->isVisible(); }, PATIENCE_MS));
        xdotool(at(icon_centre()) + " click 1");
        QVERIFY(QTest::qWaitFor([&] { return app->isVisible(); }, PATIENCE_MS));
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    }
};

QTEST_MAIN(TrayIconX11Test)
#include "tray_icon_x11_test.moc"
