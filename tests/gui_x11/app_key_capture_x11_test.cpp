// The key list's capture in the whole window, with the platform's own listeners under Xvfb: the
// input route's listeners see a key that xdotool presses and hand it to the key list, not to the
// hotkeys. The engine presses on a recording backend; the profile store works in a temporary
// directory.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QPushButton>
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
};

QTEST_MAIN(AppKeyCaptureX11Test)
#include "app_key_capture_x11_test.moc"
