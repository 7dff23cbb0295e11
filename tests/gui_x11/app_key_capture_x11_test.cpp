// The key list's capture in the whole window, with the platform's own listeners under Xvfb: the
// input route's listeners see a key that xdotool presses and hand it to the key list, not to the
// hotkeys. The engine presses on a recording backend; the profile store works in a temporary
// directory.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "core/engine/humanizer.hpp"
#include "core/engine/input_handler.hpp"
#include "core/engine/spammer.hpp"
#include "core/focus/window_focus.hpp"
#include "core/input/hotkey_capture_manager.hpp"
#include "core/platform/fake/fake_injection.hpp"
#include "core/platform/fake/fake_windowing.hpp"
#include "gui/app.hpp"
#include "gui/components/compact_hotkeys_card.hpp"
#include "gui/components/controls_panel.hpp"
#include "gui/components/key_config_panel.hpp"
#include "gui/components/left_panel.hpp"
#include "gui/components/right_panel.hpp"
#include "profiles/profile_store.hpp"

using namespace dravolin;
using namespace dravolin::gui;
using Strings = std::vector<std::string>;

namespace {

constexpr int PATIENCE_MS = 5000;  // generous: catches a hang, measures nothing
// Room for a wrongly fired hotkey's run to show.
constexpr int QUIET_MS = 300;

void xdotool(const QString& arguments) {
    const QByteArray command = ("xdotool " + arguments).toUtf8();
    QVERIFY2(std::system(command.constData()) == 0, command.constData());
}

template <typename T, typename Base>
std::unique_ptr<Base> keep(T*& raw) {
    auto owned = std::make_unique<T>();
    raw = owned.get();
    return owned;
}

// Toggle on F6, hold on F7, the key "a" listed.
ProfileData hotkeys_profile() {
    ProfileData data;
    data.name = "A";
    data.keys = {"a"};
    data.hotkeys.toggle = {"F6", true};
    data.hotkeys.hold = {"F7", true};
    return data;
}

}  // namespace

class AppKeyCaptureX11Test : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir directory;
    FakeInjection* injection = nullptr;
    std::unique_ptr<InputHandler> input;
    std::unique_ptr<WindowFocusManager> focus;
    std::unique_ptr<Spammer> spammer;
    std::unique_ptr<HotkeyCaptureManager> manager;
    std::unique_ptr<ProfileStore> store;
    std::unique_ptr<Session> session;
    std::unique_ptr<SpammerApp> app;

    KeyConfigPanel& key_list() const { return *app->left_panel->key_config_panel(); }
    CompactHotkeysCard& card() const { return *app->left_panel->hotkeys_card(); }

    // A real left click, seen by the listeners as a person's: on the window's title, or on the
    // screen beside the window.
    void click_on_this_window() const {
        const QPoint title = app->findChild<QLabel*>("app_title")->mapToGlobal(QPoint(5, 5));
        xdotool(QStringLiteral("mousemove %1 %2 click 1").arg(title.x()).arg(title.y()));
    }
    void click_beside_this_window() const {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect frame = app->frameGeometry();
        const QPoint beside = frame.right() + 20 < screen.right()
                                  ? QPoint(frame.right() + 20, frame.center().y())
                                  : QPoint(frame.left() - 20, frame.center().y());
        QVERIFY2(!frame.contains(beside) && screen.contains(beside), "no room beside the window");
        xdotool(QStringLiteral("mousemove %1 %2 click 1").arg(beside.x()).arg(beside.y()));
    }
    // F6 toggles: a run starts, and Stop (once the window shows the run) ends it.
    void verify_f6_toggles() {
        ControlsPanel& controls = *app->right_panel->controls_panel();
        xdotool("key F6");
        QTRY_VERIFY_WITH_TIMEOUT(controls.status_text().rfind("Status: Running", 0) == 0,
                                 PATIENCE_MS);
        QTest::mouseClick(controls.stop_button(), Qt::LeftButton);
        QVERIFY(wait_for_state(SpammerState::STOPPED));
    }
    bool wait_for_state(SpammerState state) const {
        return QTest::qWaitFor([&] { return spammer->state() == state; }, PATIENCE_MS);
    }

  private slots:
    void init() {
        FakeWindowing* windowing = nullptr;
        input = std::make_unique<InputHandler>(nullptr,
                                               keep<FakeInjection, InjectionBackend>(injection));
        focus =
            std::make_unique<WindowFocusManager>(keep<FakeWindowing, WindowingBackend>(windowing));
        spammer = std::make_unique<Spammer>(nullptr, input.get(), focus.get());
        // The platform's own listeners, for the hotkeys and the captures.
        manager = std::make_unique<HotkeyCaptureManager>();
        store = std::make_unique<ProfileStore>(directory.filePath("profiles").toStdString());
        QVERIFY(store->save_profile(hotkeys_profile()));
        session = std::make_unique<Session>(spammer.get(), manager.get(), store.get());
        app = std::make_unique<SpammerApp>(*session);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        QVERIFY(manager->is_running());
    }

    void cleanup() {
        app.reset();
        session.reset();
        store.reset();
        manager.reset();
        spammer.reset();
        focus.reset();
        input.reset();
    }

    // Pressed and released while the key list captures, a hotkey's key is listed and runs
    // nothing, on its press or its release, round after round; afterwards it is the hotkey again.
    void a_hotkey_captured_into_the_key_list_runs_nothing_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("toggle key") << "F6";
        QTest::newRow("hold key") << "F7";
    }

    void a_hotkey_captured_into_the_key_list_runs_nothing() {
        QFETCH(QString, key);
        const Strings listed{"a", key.toLower().toStdString()};
        for (int round = 0; round < 3; ++round) {
            QTest::mouseClick(key_list().capture_button(), Qt::LeftButton);
            QVERIFY(key_list().is_capturing());
            xdotool("keydown " + key);
            QTRY_COMPARE_WITH_TIMEOUT(dravolin::listed_texts(key_list().get_keys()), listed,
                                      PATIENCE_MS);
            QTest::qWait(QUIET_MS);
            QCOMPARE(spammer->state(), SpammerState::STOPPED);
            xdotool("keyup " + key);
            QTest::qWait(QUIET_MS);
            QCOMPARE(spammer->state(), SpammerState::STOPPED);
            QVERIFY(injection->calls().empty());
            // The tag's "×" takes the key off the list for the next round.
            auto* remove = key_list().tags().back()->findChild<QPushButton*>();
            QTest::mouseClick(remove, Qt::LeftButton);
            QCOMPARE(dravolin::listed_texts(key_list().get_keys()), Strings{"a"});
        }

        ControlsPanel& controls = *app->right_panel->controls_panel();
        xdotool("keydown " + key);
        QTRY_COMPARE_WITH_TIMEOUT(controls.status_text(),
                                  std::string("Status: Running (every window: no target set)"),
                                  PATIENCE_MS);
        xdotool("keyup " + key);
        QTest::mouseClick(controls.stop_button(), Qt::LeftButton);  // the toggle's run goes on
        QVERIFY(wait_for_state(SpammerState::STOPPED));
    }

    // Giving up the Toggle slot's capture keeps F6: Escape, a click on this window, a click
    // beside it (the left button can never toggle: every click would). F6 toggles afterwards.
    void a_toggle_capture_given_up_keeps_f6_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("Escape") << 0;
        QTest::newRow("a click on this window") << 1;
        QTest::newRow("a click beside this window") << 2;
    }

    void a_toggle_capture_given_up_keeps_f6() {
        QFETCH(int, way);
        QTest::mouseClick(card().key_button("toggle"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(manager->is_capturing(), PATIENCE_MS);
        QVERIFY(card().message_label()->text().contains("Esc to cancel"));
        if (way == 0) xdotool("key Escape");
        if (way == 1) click_on_this_window();
        if (way == 2) click_beside_this_window();
        QTRY_COMPARE_WITH_TIMEOUT(card().key_button("toggle")->text(), QStringLiteral("F6"),
                                  PATIENCE_MS);
        QVERIFY(!manager->is_capturing());
        QCOMPARE(manager->get_hotkey(HotkeySlot::toggle)->display_name(), std::string("F6"));
        QCOMPARE(card().message().empty(), way != 2);
        QCOMPARE(spammer->state(), SpammerState::STOPPED);
        verify_f6_toggles();
        // A left click does not toggle either.
        click_beside_this_window();
        QTest::qWait(QUIET_MS);
        QCOMPARE(spammer->state(), SpammerState::STOPPED);
    }

    // The key list's capture is given up the same ways and lists nothing.
    void a_key_list_capture_given_up_lists_nothing() {
        for (int way = 0; way < 2; ++way) {
            QTest::mouseClick(key_list().capture_button(), Qt::LeftButton);
            QVERIFY(key_list().is_capturing());
            way == 0 ? xdotool("key Escape") : click_beside_this_window();
            QTRY_VERIFY_WITH_TIMEOUT(!key_list().is_capturing(), PATIENCE_MS);
            QTest::qWait(QUIET_MS);
            QCOMPARE(dravolin::listed_texts(key_list().get_keys()), Strings{"a"});
        }
        verify_f6_toggles();
    }

    // One key, one slot: F6 is refused for Hold while it toggles, and says so; F6 still toggles
    // and its release leaves the run going as a toggle's does. The left button may be the
    // hold's, and the window says what that means.
    void f6_is_refused_for_hold_while_it_toggles() {
        QTest::mouseClick(card().key_button("hold"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(manager->is_capturing(), PATIENCE_MS);
        xdotool("key F6");
        QTRY_COMPARE_WITH_TIMEOUT(card().message(),
                                  std::string("F6 is already the Toggle key. Hold keeps F7."),
                                  PATIENCE_MS);
        QCOMPARE(card().key_button("hold")->text(), QStringLiteral("F7"));
        QCOMPARE(manager->get_hotkey(HotkeySlot::hold)->display_name(), std::string("F7"));
        QCOMPARE(spammer->state(), SpammerState::STOPPED);
        verify_f6_toggles();

        QTest::mouseClick(card().key_button("hold"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(manager->is_capturing(), PATIENCE_MS);
        click_beside_this_window();
        QTRY_COMPARE_WITH_TIMEOUT(card().key_button("hold")->text(), QStringLiteral("MOUSE_LEFT"),
                                  PATIENCE_MS);
        QVERIFY(card().message().find("left mouse button") != std::string::npos);
    }
};

QTEST_MAIN(AppKeyCaptureX11Test)
#include "app_key_capture_x11_test.moc"
