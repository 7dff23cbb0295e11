// A list or menu of this program that opens while spamming runs takes what the engine would
// type: the engine waits, as it does for the program's own window, and the status says why.
// The drop-down is opened and closed as a user does, by a click and by Escape.
#include <memory>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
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
#include "gui/components/profiles_panel.hpp"
#include "gui/components/right_panel.hpp"
#include "gui/own_popup_watch.hpp"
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

}  // namespace

class OwnPopupWatchTest : public QObject {
    Q_OBJECT

  private slots:
    // A menu and a drop-down's list, wherever they belong, open and close the watch's answer;
    // the answer goes out once per change.
    void popups_of_the_application_are_heard() {
        std::vector<bool> heard;
        OwnPopupWatch watch([&](bool open) { heard.push_back(open); }, nullptr);
        QWidget window;
        auto* combo = new QComboBox(&window);
        combo->addItems({"Alpha", "Beta", "Gamma"});
        combo->resize(160, 30);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(combo, Qt::LeftButton);
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QVERIFY(watch.is_open());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
        QTRY_VERIFY(!watch.is_open());

        QMenu menu;
        menu.addAction("One");
        watch.watch_menu(menu);
        menu.popup(window.mapToGlobal(QPoint(20, 20)));
        QTRY_VERIFY(menu.isVisible());
        QVERIFY(watch.is_open());
        QTest::keyClick(&menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu.isVisible());
        QVERIFY(!watch.is_open());

        // One deleted while it is open leaves the engine waiting for nothing.
        auto* dropped = new QMenu(&window);
        dropped->addAction("Two");
        dropped->popup(window.mapToGlobal(QPoint(40, 40)));
        QTRY_VERIFY(dropped->isVisible());
        QVERIFY(watch.is_open());
        delete dropped;
        QVERIFY(!watch.is_open());
        QCOMPARE(heard, (std::vector<bool>{true, false, true, false, true, false}));
    }

    // The profiles' drop-down opened while spamming: nothing more is pressed, the status says
    // why, and the run goes on when the list closes.
    void the_drop_down_open_holds_the_run_back() {
        QTemporaryDir directory;
        FakeInjection* injection = nullptr;
        FakeWindowing* windowing = nullptr;
        InputHandler input(nullptr, keep<FakeInjection, InjectionBackend>(injection));
        WindowFocusManager focus(keep<FakeWindowing, WindowingBackend>(windowing));
        windowing->set_foreground_title("Game");
        windowing->set_foreground_own(false);
        Spammer spammer(nullptr, &input, &focus);
        FakeListeners listeners;
        HotkeyCaptureManager manager(listeners.factory());
        ProfileStore store(directory.filePath("profiles").toStdString());
        for (const char* name : {"A", "B"}) {
            ProfileData profile;
            profile.name = name;
            profile.keys = {"down", "enter"};
            profile.target_windows = "Game";
            QVERIFY(store.save_profile(profile));
        }
        Session session(&spammer, &manager, &store);
        SpammerApp app(session);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        ControlsPanel& controls = *app.right_panel->controls_panel();
        auto status = [&] { return controls.status_text(); };

        QTest::mouseClick(controls.start_button(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(status(), std::string("Status: Running"), PATIENCE_MS);
        QTRY_VERIFY_WITH_TIMEOUT(injection->calls().size() >= 4, PATIENCE_MS);

        QTest::mouseClick(app.right_panel->profiles_panel()->profile_dropdown(), Qt::LeftButton);
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(
            status(), std::string("Status: Paused (this program's menu is open)"), PATIENCE_MS);
        const std::size_t paused_at = injection->calls().size();
        QTest::qWait(500);
        QCOMPARE(injection->calls().size(), paused_at);
        QCOMPARE(spammer.state(), SpammerState::PAUSED);

        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(status(), std::string("Status: Running"), PATIENCE_MS);
        QTRY_VERIFY_WITH_TIMEOUT(injection->calls().size() >= paused_at + 4, PATIENCE_MS);
        QTest::mouseClick(controls.stop_button(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(spammer.state(), SpammerState::STOPPED, PATIENCE_MS);
    }
};

QTEST_MAIN(OwnPopupWatchTest)
#include "own_popup_watch_test.moc"
