// The application controller driven as a person drives it: real clicks on the panels, and
// hotkey events fed to the hotkey manager's listeners on a thread standing in for theirs. The
// engine runs for real on a recording injection backend; the profile store works in a
// temporary directory.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "app/remote/remote_control.hpp"
#include "app/run_app.hpp"
#include "core/engine/humanizer.hpp"
#include "core/engine/input_handler.hpp"
#include "core/engine/spammer.hpp"
#include "core/focus/window_focus.hpp"
#include "core/input/hotkey_capture_manager.hpp"
#include "core/platform/fake/fake_injection.hpp"
#include "core/platform/fake/fake_listeners.hpp"
#include "core/platform/fake/fake_windowing.hpp"
#include "gui/app.hpp"
#include "gui/components/elided_label.hpp"
#include "gui/components/key_tag_editor.hpp"
#include "gui/components/left_panel.hpp"
#include "gui/components/right_panel.hpp"
#include "gui/components/target_windows_panel.hpp"
#include "gui/own_input_guard.hpp"
#include "gui/profiles_controller.hpp"
#include "gui/support/screen_pixels.hpp"
#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"
#include "profiles/profile_store.hpp"
#include "test_support.hpp"

using namespace dravolin;
using namespace dravolin::app;
using namespace dravolin::gui;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

constexpr int PATIENCE_MS = 5000;  // generous: catches a hang, measures nothing
// "Café.json" in Latin-1: a file name that is not UTF-8.
const QString NOT_UTF8 = QString::fromLatin1("Caf\xE9.json");
const ListenerKey F6 = SpecialKey::f6;
const ListenerKey F7 = SpecialKey::f7;
const ListenerKey F8 = SpecialKey::f8;
const ListenerKey F9 = SpecialKey::f9;
const ListenerKey Q = KeyCode{"q", 0x51};

// Short, fixed holds and gaps, so that a run presses many keys quickly.
HumanizerConfig quick_timing(double hold) {
    HumanizerConfig config;
    config.base_delay = 0.004;
    config.gaussian_stddev = 0.0005;
    config.jitter_range = 0;
    config.min_press_duration = hold;
    config.max_press_duration = hold;
    config.micro_pause_chance = 0;
    return config;
}

template <typename T, typename Base>
std::unique_ptr<Base> keep(T*& raw) {
    auto owned = std::make_unique<T>();
    raw = owned.get();
    return owned;
}

// A profile with the given keys and bindings; bindings not named have no key.
ProfileData profile(const std::string& name, Strings keys,
                    std::map<std::string, std::string> bindings = {{"toggle", "F6"}}) {
    ProfileData data;
    data.name = name;
    data.keys = std::move(keys);
    auto slot = [&](const std::string& type) {
        auto found = bindings.find(type);
        return HotkeyConfig{found == bindings.end() ? std::nullopt : std::optional(found->second),
                            true};
    };
    data.hotkeys = {slot("toggle"), slot("hold"), slot("focus_hold"), slot("right_click_hold")};
    return data;
}

std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Everything in a directory, name to content: "no file changed" is this map unchanged.
constexpr fs::perms READ_ONLY =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

std::map<std::string, std::string> snapshot(const fs::path& directory) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(directory)) {
        // A pipe's read would wait for a writer.
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = read_file(entry.path());
    }
    return files;
}

// A global key or button event, reported on a thread of its own as a listener's would be.
void on_listener_thread(const std::function<void()>& event) {
    std::thread(event).join();
}

// A key by the name a slot shows ("F6", "Q"), or an extra mouse button ("MOUSE_4"), pressed or
// released on one hub's listeners.
void feed(FakeListeners& hub, const QString& name, bool down) {
    const std::map<QString, ListenerKey> keys{{"F6", F6}, {"F7", F7}, {"Q", Q}};
    on_listener_thread([&] {
        if (name == "MOUSE_4") {
            hub.click(MouseButton::x1, down);
        } else if (down) {
            hub.press(keys.at(name));
        } else {
            hub.release(keys.at(name));
        }
    });
}

// Lets the GUI thread run what was posted to it.
void settle(int ms = 30) {
    QTest::qWait(ms);
}

// The window system's part in a race the engine cannot see: this window came to the front (and
// the pointer onto it) between the engine's look at the window in front and its press. So each
// key the engine sends reaches the widget with the keyboard focus, and each button the widget
// under the pointer, on the GUI thread as the window system's events do.
class DeliveringInjection : public FakeInjection {
  public:
    // A press reaches the window while it is down, however busy the machine, as the race does
    // at its worst: the press waits for its delivery (a second at most, so that a stop waiting
    // for the worker on the GUI thread is never stuck).
    bool press(const Key& key) override {
        const bool sent = FakeInjection::press(key);
        auto delivered = std::make_shared<std::promise<void>>();
        std::future<void> done = delivered->get_future();
        _deliver(key, true, delivered);
        done.wait_for(std::chrono::seconds(1));
        return sent;
    }
    bool release(const Key& key) override {
        const bool sent = FakeInjection::release(key);
        _deliver(key, false, nullptr);
        return sent;
    }

    QPointer<QWidget> under_pointer;  // set on the GUI thread before the run

  private:
    void _deliver(const Key& key, bool down, std::shared_ptr<std::promise<void>> delivered) {
        // Posted to a member: a delivery still queued when the backend goes (at the end of a
        // test) is dropped with it, instead of running in the next test on a freed backend.
        QMetaObject::invokeMethod(
            &_context,
            [this, name = key.name(), click = key.is_click(), down, delivered] {
                struct Told {
                    std::shared_ptr<std::promise<void>> promise;
                    ~Told() {
                        if (promise) promise->set_value();
                    }
                } told{delivered};
                if (click) {
                    if (!under_pointer) return;
                    down ? QTest::mousePress(under_pointer, Qt::LeftButton)
                         : QTest::mouseRelease(under_pointer, Qt::LeftButton);
                } else if (QWidget* focused = QApplication::focusWidget()) {
                    down ? QTest::keyPress(focused, name[0]) : QTest::keyRelease(focused, name[0]);
                }
            },
            Qt::QueuedConnection);
    }

    QObject _context;  // made and ended on the GUI thread, with the rig
};

template <typename T>
std::unique_ptr<InjectionBackend> adopt(std::unique_ptr<T> owned, T*& raw) {
    raw = owned.get();
    return owned;
}

// The real engine on a recording backend and a desktop the test sets, the real hotkey manager
// on fake listeners, the real store in a temporary directory, and the window over them.
class Rig {
  public:
    explicit Rig(double hold = 0.002, std::unique_ptr<FakeInjection> backend = nullptr)
        : humanizer(quick_timing(hold)),
          input(&humanizer,
                adopt(backend ? std::move(backend) : std::make_unique<FakeInjection>(), injection)),
          focus(keep<FakeWindowing, WindowingBackend>(windowing)),
          spammer(&humanizer, &input, &focus),
          manager(listeners.factory()) {}

    fs::path profiles_dir() const { return fs::path(directory.path().toStdString()) / "profiles"; }

    void write(const ProfileData& data) {
        fs::create_directories(profiles_dir());
        std::ofstream(profiles_dir() / (data.name + ".json")) << data.to_dict().dump(2);
    }

    SpammerApp& open() {
        store.emplace(profiles_dir());
        session = std::make_unique<Session>(&spammer, &manager, &*store);
        app = std::make_unique<SpammerApp>(*session);
        app->show();
        settle();
        return *app;
    }

    // The panels.
    CompactHotkeysCard& card() const { return *app->left_panel->hotkeys_card(); }
    KeyConfigPanel& key_list() const { return *app->left_panel->key_config_panel(); }
    ProfilesPanel& profiles() const { return *app->right_panel->profiles_panel(); }
    ControlsPanel& controls() const { return *app->right_panel->controls_panel(); }
    QString slot_text(std::string_view type) const { return card().key_button(type)->text(); }
    // The entries the drop-down lists, by their labels; their texts may carry a change's mark.
    QStringList dropdown_names() const {
        QStringList names;
        for (const std::string& label : profiles().profiles()) names << to_qstring(label);
        return names;
    }
    QStringList dropdown_texts() const {
        QStringList texts;
        for (int i = 0; i < profiles().profile_dropdown()->count(); ++i) {
            texts << profiles().profile_dropdown()->itemText(i);
        }
        return texts;
    }

    void click(QAbstractButton* button) const { QTest::mouseClick(button, Qt::LeftButton); }
    void write_bytes(const std::string& file, const std::string& bytes) {
        fs::create_directories(profiles_dir());
        std::ofstream(profiles_dir() / file, std::ios::binary) << bytes;
    }
    std::string shown() const { return profiles().get_current_profile(); }
    std::string notice() const { return profiles().notice(); }

    // Picks a name in the opened drop-down list.
    bool pick_profile(const QString& name) const {
        QComboBox* dropdown = profiles().profile_dropdown();
        QTest::mouseClick(dropdown, Qt::LeftButton);
        QAbstractItemView* view = dropdown->view();
        if (!QTest::qWaitFor([&] { return view->isVisible(); }, PATIENCE_MS)) return false;
        // The list ignores a release that follows its opening within a double-click interval.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QRect item = view->visualRect(view->model()->index(dropdown->findText(name), 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        return QTest::qWaitFor([&] { return !view->isVisible(); }, PATIENCE_MS);
    }

    void add_key(const QString& name) const {
        QTest::keyClicks(key_list().key_entry(), name);
        click(key_list().add_button());
    }

    void press(const ListenerKey& key) {
        on_listener_thread([&] { listeners.press(key); });
    }
    void release(const ListenerKey& key) {
        on_listener_thread([&] { listeners.release(key); });
    }
    void click_mouse(MouseButton button, bool pressed) {
        on_listener_thread([&] { listeners.click(button, pressed); });
    }

    // A person types into this window with it in front, where a run waits: past the moment in
    // which a key the engine sent before may still arrive. The game is in front again after.
    void type_with_window_in_front(const std::function<void()>& typing) {
        windowing->set_foreground_own(true);
        (void)QTest::qWaitFor([&] { return spammer.state() != SpammerState::RUNNING; },
                              PATIENCE_MS);
        settle(static_cast<int>(OwnInputGuard::KEY_SETTLE.count()) + 50);
        typing();
        windowing->set_foreground_own(false);
    }

    bool wait_for_state(SpammerState state) const {
        return QTest::qWaitFor([&] { return spammer.state() == state; }, PATIENCE_MS);
    }
    // Brings the engine into `state` with the Start button: PAUSED when no target window is in
    // front (the profiles here name the target "Game").
    bool enter(SpammerState state) {
        windowing->set_foreground_title(state == SpammerState::PAUSED ? "Desktop" : "Game");
        if (state == SpammerState::STOPPED) return true;
        click(controls().start_button());
        return wait_for_state(state) &&
               QTest::qWaitFor([&] { return shown_state() == state_name(state); }, PATIENCE_MS);
    }
    // The state that the status line shows, as the engine names it.
    std::string shown_state() const {
        std::string text = controls().status_text();
        // No target set in these profiles: the status says that every window gets the keys.
        if (text == "Status: Running" || text == "Status: Running (every window: no target set)")
            return "RUNNING";
        if (text == "Status: Stopped") return "STOPPED";
        if (text == "Status: Paused (window unfocused)") return "PAUSED";
        return text;
    }

    Strings pressed() const {
        Strings names;
        for (const auto& call : injection->calls()) {
            if (call.is_down()) names.push_back(call.name);
        }
        return names;
    }
    bool wait_for_press(const std::string& name) const {
        return QTest::qWaitFor(
            [&] {
                auto names = pressed();
                return std::find(names.begin(), names.end(), name) != names.end();
            },
            PATIENCE_MS);
    }
    // Whether every key or button pressed was released again, in order.
    bool every_down_has_its_up() const {
        std::map<std::string, bool> down;
        for (const auto& call : injection->calls()) {
            if (down[call.name] == call.is_down()) return false;
            down[call.name] = call.is_down();
        }
        for (const auto& [name, is_down] : down) {
            if (is_down) return false;
        }
        return true;
    }

    QTemporaryDir directory;
    Humanizer humanizer;
    FakeInjection* injection = nullptr;
    InputHandler input;
    FakeWindowing* windowing = nullptr;
    WindowFocusManager focus;
    Spammer spammer;
    FakeListeners listeners;  // the input route's: the hotkeys' and the captures'
    HotkeyCaptureManager manager;
    std::optional<ProfileStore> store;
    std::unique_ptr<Session> session;
    std::unique_ptr<SpammerApp> app;
};

// Whether the status line shows its whole text within the visible width of its column, beside
// the buttons' row. The controls are the column's footer, below its scrolling area.
bool status_fits(Rig& rig) {
    QLabel* label = rig.controls().status_label();
    QWidget* column = rig.app->right_panel;
    const QRect shown(label->mapTo(column, QPoint(0, 0)), label->size());
    const QRect stop(rig.controls().stop_button()->mapTo(column, QPoint(0, 0)),
                     rig.controls().stop_button()->size());
    const int text = QFontMetrics(label->font()).horizontalAdvance(label->text());
    return text <= label->width() && shown.left() >= 0 && shown.right() < column->width() &&
           stop.right() < column->width();
}

ProfileData with_target(ProfileData data) {
    data.target_windows = "Game";
    return data;
}

std::optional<std::string> bound(Rig& rig, std::string_view type) {
    auto key = rig.manager.get_hotkey(*dravolin::hotkey_slot_named(type));
    return key ? std::optional(key->display_name()) : std::nullopt;
}

// Takes the URLs QDesktopServices::openUrl is given, in place of the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT

  public:
    QList<QUrl> urls;

  public slots:
    void open(const QUrl& url) { urls << url; }
};

// Answers the modal dialogs as they come, one answer each: types the text into a prompt's entry
// and presses Return, or clicks the message box's button of that name. Notes each message box's
// question.
class DialogAnswers {
  public:
    explicit DialogAnswers(QStringList answers, std::function<void()> on_box = {})
        : _answers(std::move(answers)), _on_box(std::move(on_box)) {
        QObject::connect(&_poll, &QTimer::timeout, [this] { _answer(); });
        _poll.start(20);
    }
    QStringList questions() const { return _questions; }

  private:
    void _answer() {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog == nullptr || !dialog->isVisible() || _answers.isEmpty()) return;
        const QString answer = _answers.takeFirst();
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box != nullptr) {
            _questions << box->text();
            if (_on_box) _on_box();
        }
        if (answer == "<Escape>" || answer == "<Return>") {
            QTest::keyClick(dialog, answer == "<Escape>" ? Qt::Key_Escape : Qt::Key_Return);
            return;
        }
        if (box != nullptr) {
            for (QAbstractButton* button : box->buttons()) {
                if (button->text().remove('&') == answer) QTest::mouseClick(button, Qt::LeftButton);
            }
        } else if (auto* entry = dialog->findChild<QLineEdit*>()) {
            QTest::keyClicks(entry, answer);
            QTest::keyClick(entry, Qt::Key_Return);
        }
    }

    QStringList _answers;
    QStringList _questions;
    std::function<void()> _on_box;
    QTimer _poll;
};

// Where the desktop keeps its trash for the tests: a folder of the test's own, not the user's.
// With `none`, a data folder that cannot be made (it would lie inside a file): no trash.
class TrashFolder {
  public:
    explicit TrashFolder(bool none = false) : _before(qgetenv("XDG_DATA_HOME")) {
        QFile(_directory.filePath("file")).open(QIODevice::WriteOnly);
        qputenv("XDG_DATA_HOME", _directory.filePath(none ? "file/data" : "data").toUtf8());
    }
    ~TrashFolder() {
        if (_before.isNull()) {
            qunsetenv("XDG_DATA_HOME");
        } else {
            qputenv("XDG_DATA_HOME", _before);
        }
    }
    TrashFolder(const TrashFolder&) = delete;
    TrashFolder& operator=(const TrashFolder&) = delete;
    fs::path files() const {
        return fs::path(_directory.filePath("data/Trash/files").toStdString());
    }

  private:
    QByteArray _before;
    QTemporaryDir _directory;
};

// One request line to a server of this process, answered while the event loop runs.
QByteArray ask(const QString& server, const QByteArray& line) {
    QLocalSocket socket;
    socket.connectToServer(server);
    socket.write(line);
    QByteArray answer;
    const bool answered = QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return answer.contains('\n');
        },
        PATIENCE_MS);
    return answered ? answer : QByteArray("no answer");
}

}  // namespace

class AppTest : public QObject {
    Q_OBJECT

  private slots:
    // The command line's requests as the window carries them out: a start answered once the
    // status line shows where the run stands, and a profile refused while the window asks a
    // question, since the flow waiting for the answer would go on with another profile shown.
    void requests_from_the_command_line() {
        Rig rig;
        rig.write(with_target(profile("A", {"a"})));
        rig.write(profile("B", {"b"}));
        rig.open();
        QLocalServer server;
        const QString name =
            "dravolin-app-test-" + QString::number(QCoreApplication::applicationPid());
        QLocalServer::removeServer(name);
        QVERIFY(server.listen(name));
        RemoteControl remote(server, *rig.session);

        rig.windowing->set_foreground_title("Desktop");
        QCOMPARE(ask(name, "start\n"), QByteArray("ok Status: Paused (window unfocused)\n"));
        QCOMPARE(ask(name, "stop\n"), QByteArray("ok Status: Stopped\n"));

        QByteArray during_the_question;
        QTimer::singleShot(0, [&] {
            if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; },
                                 PATIENCE_MS))
                return;
            during_the_question = ask(name, "profile B\n");
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
        });
        rig.click(rig.profiles().save_as_button());
        QCOMPARE(during_the_question,
                 QByteArray("error the window is asking a question; answer it first\n"));
        QCOMPARE(rig.shown(), std::string("A"));
        QCOMPARE(ask(name, "profile B\n"), QByteArray("ok Status: Stopped\n"));
        QCOMPARE(rig.shown(), std::string("B"));
    }

    void first_start_writes_and_shows_the_default_profile() {
        Rig rig;
        SpammerApp& app = rig.open();

        QVERIFY(fs::exists(rig.profiles_dir() / "Default.json"));
        QCOMPARE(app.windowTitle(), QString("DRAVOLIN SPAMMER"));
        QCOMPARE(app.size(), QSize(750, 550));
        QCOMPARE(app.minimumSize(), QSize(700, 450));
        QCOMPARE(rig.profiles().get_current_profile(), std::string("Default"));
        QCOMPARE(listed_texts(rig.key_list().get_keys()), Strings{});
        QCOMPARE(app.left_panel->get_quick_actions(), std::make_tuple(false, false, false));
        QCOMPARE(rig.slot_text("toggle"), QString("F6"));
        for (auto type : {"hold", "focus_hold", "right_click_hold"}) {
            QCOMPARE(rig.slot_text(type), QString("\u2014"));
            QVERIFY(!rig.card().enabled_check_box(type)->isChecked());
        }
        QCOMPARE(app.right_panel->get_focus_settings(), std::make_pair(std::string(), true));
        QCOMPARE(rig.controls().status_text(), std::string("Status: Stopped"));
        QCOMPARE(rig.controls().status_color(), color("status_stopped"));
        QVERIFY(rig.controls().start_button()->isEnabled());
        QVERIFY(!rig.controls().stop_button()->isEnabled());
        QCOMPARE(rig.controls().start_button()->text(), QString("\u25B6 START (F6)"));
        QCOMPARE(bound(rig, "toggle"), std::optional<std::string>("F6"));
        QVERIFY(rig.manager.is_running());
        // The two columns share the width.
        QVERIFY(std::abs(app.left_panel->width() - app.right_panel->width()) <= 1);
    }

    // At start the first profile that loads is shown; a file that does not is named in the
    // window with the reason, and with none that loads the built-in settings are shown, bound
    // to F6 as the banner says.
    void at_start_the_first_profile_that_loads_is_shown_data() {
        QTest::addColumn<QStringList>("files");  // name, bytes, name, bytes...
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("notice");
        const QString good = R"({"name": "Beta", "keys": ["b"]})";
        QTest::newRow("a broken first, a good second")
            << QStringList{"Array.json", "[1,2,3]", "Beta.json", good} << "Beta"
            << "Could not load Array.json (the top-level value must be an object). Showing "
               "\"Beta\".";
        QTest::newRow("only a broken one")
            << QStringList{"broken.json", "{"} << "Default"
            << "Could not load broken.json (parse error at line 1, column 2: syntax error while "
               "parsing object key - unexpected end of input; expected string literal). Showing "
               "the built-in settings.";
        QTest::newRow("all good") << QStringList{"Beta.json", good} << "Beta"
                                  << "";
    }

    void at_start_the_first_profile_that_loads_is_shown() {
        QFETCH(QStringList, files);
        QFETCH(QString, shown);
        QFETCH(QString, notice);
        Rig rig;
        for (int i = 0; i + 1 < files.size(); i += 2) {
            rig.write_bytes(files[i].toStdString(), files[i + 1].toStdString());
        }
        dravolin::test_support::CapturedOutput output;
        rig.open();
        const std::string lines = output.take();
        QCOMPARE(QString::fromStdString(rig.shown()), shown);
        QCOMPARE(QString::fromStdString(rig.notice()), notice);
        QCOMPARE(rig.profiles().notice_label()->isVisible(), !notice.isEmpty());
        const Strings keys = shown == "Beta" ? Strings{"b"} : Strings{};
        QCOMPARE(listed_texts(rig.key_list().get_keys()), keys);
        QCOMPARE(listed_texts(rig.spammer.config().keys), keys);
        QCOMPARE(rig.slot_text("toggle"), QString("F6"));
        QCOMPARE(bound(rig, "toggle"), std::optional<std::string>("F6"));
        QCOMPARE(rig.controls().start_button()->text(), QString("\u25B6 START (F6)"));
        // No "Loaded" line for a file that did not load.
        QVERIFY2(lines.find("Loaded profile: Array") == std::string::npos, lines.c_str());
        QVERIFY2(lines.find("Loaded profile: broken") == std::string::npos, lines.c_str());
    }

    void upper_case_names_sort_first() {
        Rig rig;
        rig.write(profile("alpha", {"a"}));
        rig.write(profile("Beta", {"b"}));
        rig.open();
        QCOMPARE(rig.profiles().get_current_profile(), std::string("Beta"));
        QCOMPARE(listed_texts(rig.key_list().get_keys()), Strings{"b"});
        QCOMPARE(listed_texts(rig.spammer.config().keys), Strings{"b"});
    }

    void start_and_stop_in_each_state_data() {
        QTest::addColumn<SpammerState>("before");
        QTest::addColumn<bool>("start");
        QTest::addColumn<SpammerState>("after");
        using S = SpammerState;
        QTest::newRow("stopped, Start") << S::STOPPED << true << S::RUNNING;
        QTest::newRow("stopped, Stop") << S::STOPPED << false << S::STOPPED;
        QTest::newRow("running, Start") << S::RUNNING << true << S::RUNNING;
        QTest::newRow("running, Stop") << S::RUNNING << false << S::STOPPED;
        QTest::newRow("paused, Start") << S::PAUSED << true << S::PAUSED;
        QTest::newRow("paused, Stop") << S::PAUSED << false << S::STOPPED;
    }

    void start_and_stop_in_each_state() {
        QFETCH(SpammerState, before);
        QFETCH(bool, start);
        QFETCH(SpammerState, after);
        Rig rig;
        rig.write(with_target(profile("Only", {"a"})));
        rig.open();
        QVERIFY(rig.enter(before));

        rig.click(start ? rig.controls().start_button() : rig.controls().stop_button());
        settle(150);
        QCOMPARE(rig.spammer.state(), after);
        QVERIFY(
            QTest::qWaitFor([&] { return rig.shown_state() == state_name(after); }, PATIENCE_MS));
    }

    void delete_keeps_the_last_profile_and_loads_the_first_left_data() {
        QTest::addColumn<QStringList>("on_disk");
        QTest::addColumn<QStringList>("listed_after");
        QTest::addColumn<QString>("shown_after");
        QTest::newRow("one profile") << QStringList{"A"} << QStringList{"A"} << "A";
        QTest::newRow("two profiles") << QStringList{"A", "B"} << QStringList{"B"} << "B";
    }

    void delete_keeps_the_last_profile_and_loads_the_first_left() {
        QFETCH(QStringList, on_disk);
        QFETCH(QStringList, listed_after);
        QFETCH(QString, shown_after);
        Rig rig;
        for (const QString& name : on_disk) {
            rig.write(profile(name.toStdString(), {name.toLower().toStdString()}));
        }
        rig.open();
        QCOMPARE(rig.profiles().get_current_profile(), std::string("A"));

        TrashFolder trash;
        // A second Yes for a trash that refuses the file (Wine's may).
        DialogAnswers answers({"Yes", "Yes"});
        rig.click(rig.profiles().delete_button());
        QCOMPARE(rig.dropdown_names(), listed_after);
        QCOMPARE(QString::fromStdString(rig.profiles().get_current_profile()), shown_after);
        QCOMPARE(fs::exists(rig.profiles_dir() / "A.json"), on_disk.size() == 1);
        Strings keys{shown_after.toLower().toStdString()};
        QCOMPARE(listed_texts(rig.key_list().get_keys()), keys);
        QCOMPARE(listed_texts(rig.spammer.config().keys), keys);
    }

    // Files copied in or deleted by hand show in the drop-down without a restart; the profile
    // shown stays shown even when its file is deleted, and its Save writes the file again.
    void the_list_follows_the_folder() {
        Rig rig;
        rig.write(profile("A", {"a"}, {{"toggle", "F6"}, {"hold", "F7"}}));
        rig.write(profile("B", {"b"}, {{"toggle", "F9"}}));
        rig.open();
        QCOMPARE(rig.dropdown_names(), (QStringList{"A", "B"}));

        rig.write(profile("C", {"c"}));
        fs::remove(rig.profiles_dir() / "B.json");
        QTRY_COMPARE_WITH_TIMEOUT(rig.dropdown_names(), (QStringList{"A", "C"}), PATIENCE_MS);
        QCOMPARE(rig.shown(), std::string("A"));
        // Written in place, as an editor or a shell redirection does: no new entry in the folder.
        std::ofstream(rig.profiles_dir() / "C.json", std::ios::in | std::ios::out)
            << R"({"name": "D", "keys": []}     )";
        QTRY_COMPARE_WITH_TIMEOUT(rig.dropdown_names(), (QStringList{"A", "D"}), PATIENCE_MS);

        fs::copy_file(rig.profiles_dir() / "A.json", rig.profiles_dir() / "A copy.json");
        QTRY_COMPARE_WITH_TIMEOUT(rig.dropdown_names(), (QStringList{"A", "A (A copy.json)", "D"}),
                                  PATIENCE_MS);
        const std::string copy = read_file(rig.profiles_dir() / "A copy.json");

        // The shown file is deleted: its name now lists the copy, and the window tells them
        // apart; Save writes the shown profile's own file again, never the copy.
        rig.add_key("z");
        fs::remove(rig.profiles_dir() / "A.json");
        QTRY_COMPARE_WITH_TIMEOUT(rig.dropdown_names(), (QStringList{"A", "D"}), PATIENCE_MS);
        QCOMPARE(rig.shown(), std::string("A (A.json)"));
        QCOMPARE(listed_texts(rig.key_list().get_keys()), (Strings{"a", "z"}));
        QCOMPARE(bound(rig, "hold"), std::optional<std::string>("F7"));
        rig.click(rig.profiles().save_button());
        QCOMPARE(rig.store->load_file(rig.profiles_dir() / "A.json", "A").profile->keys,
                 (Strings{"a", "z"}));
        QCOMPARE(read_file(rig.profiles_dir() / "A copy.json"), copy);
        QCOMPARE(rig.dropdown_names(), (QStringList{"A", "A (A copy.json)", "D"}));
        QCOMPARE(rig.shown(), std::string("A"));
    }

    // Folders as users leave them. Each row adds files beside A.json (keys "a"), picks an entry,
    // then clicks Save and Delete: a pick that fails is told in a message box and leaves the
    // window on A; Save writes the shown entry's own file only, Delete removes it only.
    void a_hostile_folder_loses_nothing_data() {
        QTest::addColumn<QStringList>("files");  // name, bytes, name, bytes... "<fifo>": a pipe
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("failure");   // in the message box of a failed pick
        QTest::addColumn<QString>("own_file");  // what Save writes and Delete removes
        QTest::addColumn<QString>("keys");
        QTest::newRow("cut off") << QStringList{"Trunc.json", R"({"name": "Trunc", "keys": [)"}
                                 << "Trunc"
                                 << "Trunc.json:\nparse error"
                                 << "A.json"
                                 << "a";
        QTest::newRow("corrupt") << QStringList{"Corrupt.json", "{\"name\": \"Corrupt\"}}"}
                                 << "Corrupt"
                                 << "Corrupt.json:\nparse error"
                                 << "A.json"
                                 << "a";
        QTest::newRow("wrong type")
            << QStringList{"WrongType.json", R"({"name": "WrongType", "keys": "abc"})"}
            << "WrongType"
            << "member \"keys\" must be an array of strings"
            << "A.json"
            << "a";
        QTest::newRow("a copy") << QStringList{"A copy.json", R"({"name": "A", "keys": ["c"]})"}
                                << "A (A copy.json)"
                                << ""
                                << "A copy.json"
                                << "c";
        QTest::newRow("a name the file name rule maps to Default")
            << QStringList{"Hash.json", R"({"name": "###", "keys": ["h"]})", "Default.json",
                           R"({"name": "Default", "keys": ["d"]})"}
            << "###"
            << ""
            << "Hash.json"
            << "h";
        QTest::newRow("two name members")
            << QStringList{"Twice.json", R"({"name": "First", "name": "Second", "keys": ["t"]})"}
            << "First"
            << ""
            << "Twice.json"
            << "t";
        QTest::newRow("two of every member")
            << QStringList{"Twice.json", R"({"name": "First", "keys": ["t"], "name": "Second",)"
                                         R"( "keys": ["u"]})"}
            << "First"
            << ""
            << "Twice.json"
            << "t";
        QTest::newRow("oversize") << QStringList{"Huge.json", "{\"name\": \"Huge\", \"pad\": \"" +
                                                                  QString(2 * 1024 * 1024, 'x') +
                                                                  "\"}"}
                                  << "A"
                                  << ""
                                  << "A.json"
                                  << "a";
#ifndef Q_OS_WIN
        QTest::newRow("a file name that is not UTF-8")
            << QStringList{NOT_UTF8, R"({"keys": ["n"]})"} << "Caf\uFFFD"
            << "" << NOT_UTF8 << "n";
        QTest::newRow("a pipe") << QStringList{"Fifo.json", "<fifo>"} << "A"
                                << ""
                                << "A.json"
                                << "a";
        // Listed, marked as unreadable, and its pick says why.
        QTest::newRow("a link to a file that is gone")
            << QStringList{"Gone.json", "<link>/nonexistent/Gone.json"} << "Gone"
            << "cannot read Gone.json: it is a link to /nonexistent/Gone.json, which does not exist"
            << "A.json"
            << "a";
#endif
    }

    void a_hostile_folder_loses_nothing() {
        QFETCH(QStringList, files);
        QFETCH(QString, pick);
        QFETCH(QString, failure);
        QFETCH(QString, own_file);
        QFETCH(QString, keys);
        Rig rig;
        rig.write(profile("A", {"a"}));
        // Names as bytes: the non-UTF-8 row's file name must reach the disk unchanged.
        auto bytes = [](const QString& text) { return text.toLatin1().toStdString(); };
        for (int i = 0; i + 1 < files.size(); i += 2) {
            const std::string name =
                files[i] == NOT_UTF8 ? bytes(files[i]) : files[i].toStdString();
#ifndef Q_OS_WIN
            if (files[i + 1] == "<fifo>") {
                fs::create_directories(rig.profiles_dir());
                QCOMPARE(mkfifo((rig.profiles_dir() / name).c_str(), 0600), 0);
                continue;
            }
            if (files[i + 1].startsWith("<link>")) {
                fs::create_directories(rig.profiles_dir());
                fs::create_symlink(files[i + 1].mid(6).toStdString(), rig.profiles_dir() / name);
                continue;
            }
#endif
            rig.write_bytes(name, files[i + 1].toStdString());
        }
        rig.open();  // a pipe would hang here
        auto before = snapshot(rig.profiles_dir());

        const bool unreadable = failure.contains("cannot read");
        QCOMPARE(rig.profiles().unreadable_reason(pick.toStdString()).empty(), !unreadable);
        DialogAnswers answers({"OK"});
        QVERIFY(rig.pick_profile(pick));
        const bool fails = !failure.isEmpty();
        QTRY_COMPARE_WITH_TIMEOUT(answers.questions().size(), fails ? 1 : 0, PATIENCE_MS);
        if (fails) {
            QVERIFY2(answers.questions()[0].contains(failure), qPrintable(answers.questions()[0]));
            QVERIFY(answers.questions()[0].contains("The window still shows \"A\"."));
        }
        const QString shown = fails ? "A" : pick;
        QCOMPARE(QString::fromStdString(rig.shown()), shown);
        QCOMPARE(listed_texts(rig.key_list().get_keys()), Strings{keys.toStdString()});
        QCOMPARE(snapshot(rig.profiles_dir()), before);  // picking writes nothing

        const std::string own = own_file == NOT_UTF8 ? bytes(own_file) : own_file.toStdString();
        rig.add_key("z");
        rig.click(rig.profiles().save_button());
        auto after_save = snapshot(rig.profiles_dir());
        QVERIFY(after_save.at(own) != before.at(own));
        after_save[own] = before[own];
        QCOMPARE(after_save, before);  // every other file as it was

        // The last entry stays; else Delete removes the shown entry's file and no other.
        const bool last = rig.dropdown_names().size() == 1;
        before = snapshot(rig.profiles_dir());
        TrashFolder trash;
        // A second Yes for a trash that refuses the file (Wine's may).
        DialogAnswers yes({"Yes", "Yes"});
        rig.click(rig.profiles().delete_button());
        if (!last) before.erase(own);
        QCOMPARE(snapshot(rig.profiles_dir()), before);
    }

    // A Save, Save as or Delete that fails says so in the window, and every file stays as it
    // was.
    void a_failed_save_or_delete_is_shown_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a name too long for a file")
            << "save as " + QString(300, 'n')
#ifdef Q_OS_WIN
            // Wine's words for it ("File not found") are not Windows' own.
            << "cannot create";
#else
            << "File name too long";
#endif
#ifndef Q_OS_WIN
        QTest::newRow("a full disk") << "save on a full disk"
                                     << "No space left on device";
#endif
        // Made read-only by its user: refused, and left read-only.
        QTest::newRow("a read-only file") << "save a read-only file"
                                          << "Profile not saved: the file is read-only.";
        QTest::newRow("a file that will not go") << "delete a folder"
                                                 << "cannot delete";
    }

    void a_failed_save_or_delete_is_shown() {
        QFETCH(QString, action);
        QFETCH(QString, reason);
#ifdef _WIN32
        // The desktop without a trash is a Linux one: Windows always has its recycle bin.
        if (action == "delete a folder") QSKIP("no desktop without a trash on Windows");
#endif
        Rig rig;
        rig.write(profile("A", {"a"}));
        rig.write(profile("B", {"b"}));
        rig.open();
        rig.add_key("z");
        auto before = snapshot(rig.profiles_dir());

        QStringList answers{"OK"};
        QAbstractButton* button = rig.profiles().save_button();
        // Where there is no trash the file is deleted for good, and a folder cannot be.
        TrashFolder no_trash(true);
        if (action.startsWith("save as ")) {
            // The key added is asked about first: the new profile takes it either way.
            answers = QStringList{"Discard", action.mid(8), "OK"};
            button = rig.profiles().save_as_button();
        } else if (action == "save on a full disk") {
            // Writes to /dev/full fail as a full disk does.
            fs::create_symlink("/dev/full", rig.profiles_dir() / "A.json.tmp");
        } else if (action == "save a read-only file") {
            fs::permissions(rig.profiles_dir() / "A.json", READ_ONLY);
        } else {
            // A.json made a non-empty folder the moment before Delete: it cannot be removed.
            fs::remove(rig.profiles_dir() / "A.json");
            fs::create_directories(rig.profiles_dir() / "A.json" / "inside");
            button = rig.profiles().delete_button();
            answers.prepend("Yes");
        }
        DialogAnswers boxes(answers);
        rig.click(button);
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.questions().isEmpty(), PATIENCE_MS);
        const QString text = boxes.questions().last();
        QVERIFY2(text.contains(reason), qPrintable(text.right(160)));  // the reason comes last
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        if (action != "delete a folder") {
            auto after = snapshot(rig.profiles_dir());
            after.erase("A.json.tmp");
            QCOMPARE(after, before);
        }
        if (action == "save a read-only file") {
            QCOMPARE(
                fs::status(rig.profiles_dir() / "A.json").permissions() & fs::perms::owner_write,
                fs::perms::none);
            fs::permissions(rig.profiles_dir() / "A.json", fs::perms::owner_write,
                            fs::perm_options::add);  // so that the folder can go
        }
        QCOMPARE(rig.shown(), std::string("A"));
    }

    // With no folder it may write to, the program still starts: the built-in settings, the
    // reason and the folders tried in the window, and Save, Save as and Delete off.
    void without_a_writable_folder_nothing_can_be_saved() {
        Rig rig;
        rig.write_bytes("file", "");
        const fs::path blocked = rig.profiles_dir() / "file" / "profiles";
        rig.store.emplace(blocked);
        rig.session = std::make_unique<Session>(&rig.spammer, &rig.manager, &*rig.store);
        rig.app = std::make_unique<SpammerApp>(*rig.session);
        rig.app->show();
        settle();
        QCOMPARE(rig.shown(), std::string("Default"));
        QCOMPARE(rig.slot_text("toggle"), QString("F6"));
        const std::string notice = rig.notice();
        QVERIFY2(notice.starts_with("Profiles cannot be saved: no folder could be written (cannot "
                                    "create " +
                                    blocked.string()),
                 notice.c_str());
        for (QPushButton* button : {rig.profiles().save_button(), rig.profiles().save_as_button(),
                                    rig.profiles().delete_button()}) {
            QVERIFY(!button->isEnabled());
            QCOMPARE(button->toolTip().toStdString(), notice);
        }
        QVERIFY(!rig.profiles().open_folder_button()->isEnabled());
        rig.click(rig.profiles().save_button());
        QVERIFY(!fs::exists(rig.profiles_dir() / "Default.json"));
    }

    // "Open profiles folder" hands the folder to the desktop; where nothing can open it (no
    // xdg-open or file manager on the search path), the window shows the path to copy instead.
    void open_profiles_folder_opens_it_or_shows_its_path() {
        Rig rig;
        rig.write(profile("A", {"a"}));
        rig.open();
        const QString folder = QString::fromStdString(rig.profiles_dir().string());
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        rig.click(rig.profiles().open_folder_button());
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
#ifndef Q_OS_WIN  // Windows always has its Explorer
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", empty.path().toLocal8Bit());
        QGuiApplication::clipboard()->clear();
        DialogAnswers answers({"Copy path"});
        rig.click(rig.profiles().open_folder_button());
        qputenv("PATH", path);
        QCOMPARE(answers.questions().size(), 1);
        QVERIFY2(answers.questions()[0].endsWith(":\n\n" + folder),
                 qPrintable(answers.questions()[0]));
        QCOMPARE(QGuiApplication::clipboard()->text(), folder);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
#endif
    }

    // The built-in settings shown over a broken Default.json: Save asks, naming the file, before
    // it replaces it.
    void saving_over_a_file_that_holds_no_profile_asks_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("no") << "No";
        QTest::newRow("yes") << "Yes";
    }

    void saving_over_a_file_that_holds_no_profile_asks() {
        QFETCH(QString, answer);
        Rig rig;
        rig.write_bytes("Default.json", "{\"name\": \"Default\", \"keys\": [");
        rig.open();
        QCOMPARE(rig.shown(), std::string("Default"));
        rig.add_key("z");
        const auto before = snapshot(rig.profiles_dir());
        DialogAnswers answers({answer});
        rig.click(rig.profiles().save_button());
        QTRY_COMPARE_WITH_TIMEOUT(answers.questions().size(), 1, PATIENCE_MS);
        QVERIFY2(answers.questions()[0].startsWith(
                     "The file \"Default.json\" holds no profile this program can read:\nparse "
                     "error"),
                 qPrintable(answers.questions()[0]));
        if (answer == "No") {
            QCOMPARE(snapshot(rig.profiles_dir()), before);
        } else {
            QCOMPARE(rig.store->load_profile("Default")->keys, Strings{"z"});
            QCOMPARE(rig.notice(), std::string());
        }
    }

    void an_edit_while_running_reaches_the_engine_and_no_file() {
        Rig rig;
        rig.write(profile("A", {"a"}));
        rig.open();
        auto files = snapshot(rig.profiles_dir());
        QVERIFY(rig.enter(SpammerState::RUNNING));
        QVERIFY(rig.wait_for_press("a"));

        rig.type_with_window_in_front([&] { rig.add_key("e"); });
        QVERIFY(rig.wait_for_press("e"));
        QCOMPARE(rig.spammer.state(), SpammerState::RUNNING);
        QCOMPARE(listed_texts(rig.spammer.config().keys), (Strings{"a", "e"}));
        QCOMPARE(snapshot(rig.profiles_dir()), files);
    }

    // The target windows as the entry shows them, typed and not yet confirmed with Return or by
    // leaving the entry: Start and Save take them.
    void typed_target_windows_reach_start_and_save_before_return() {
        Rig rig;
        rig.write(profile("A", {"a"}));
        rig.open();
        QLineEdit* entry = rig.app->right_panel->target_windows_panel()->target_entry();
        QTest::mouseClick(entry, Qt::LeftButton);
        QTest::keyClicks(entry, "Game");
        QVERIFY(rig.enter(SpammerState::RUNNING));
        QCOMPARE(rig.spammer.config().target_windows, std::string("Game"));
        rig.click(rig.profiles().save_button());
        QCOMPARE(rig.store->load_profile("A")->target_windows, std::string("Game"));
    }

    void close_while_running_stops_everything_and_writes_nothing() {
        Rig rig(0.02);
        rig.write(profile("A", {"a", "b"}));
        SpammerApp& app = rig.open();
        rig.add_key("c");  // an edit that is never saved
        auto files = snapshot(rig.profiles_dir());
        QVERIFY(rig.enter(SpammerState::RUNNING));
        QVERIFY(rig.wait_for_press("c"));
        QSignalSpy closed(&app, &SpammerApp::closed);

        // The edit is asked about, once spamming has stopped.
        std::optional<SpammerState> during_the_question;
        DialogAnswers discard({"Discard"}, [&] { during_the_question = rig.spammer.state(); });
        QVERIFY(app.close());
        QCOMPARE(discard.questions().size(), 1);
        QCOMPARE(during_the_question, std::optional(SpammerState::STOPPED));
        QCOMPARE(closed.count(), 1);
        QCOMPARE(rig.spammer.state(), SpammerState::STOPPED);
        QVERIFY(rig.every_down_has_its_up());
        QVERIFY(!rig.manager.is_running());
        QCOMPARE(rig.listeners.running(), 0);
        QCOMPARE(snapshot(rig.profiles_dir()), files);
    }

    // Delete asks first, No being the default, and says where the file goes: to the trash, or
    // for good where there is none.
    void delete_asks_first_and_says_where_the_file_goes_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("trash");
        QTest::addColumn<QString>("where");
        QTest::newRow("Yes, a trash") << "Yes" << true << "A.json goes to the trash";
        QTest::newRow("No") << "No" << true << "A.json goes to the trash";
        QTest::newRow("Escape") << "<Escape>" << true << "A.json goes to the trash";
#ifndef Q_OS_WIN  // Windows has a recycle bin on every drive; where it lies is its own
        QTest::newRow("Yes, no trash") << "Yes" << false << "A.json is deleted for good";
        QTest::newRow("Return: No is the default") << "<Return>" << false << "for good";
#endif
    }
    void delete_asks_first_and_says_where_the_file_goes() {
        QFETCH(QString, answer);
        QFETCH(bool, trash);
        QFETCH(QString, where);
        Rig rig;
        rig.write(profile("A", {"a"}));
        rig.write(profile("B", {"b"}));
        rig.open();
        [[maybe_unused]] const std::string content = read_file(rig.profiles_dir() / "A.json");
        TrashFolder trash_folder(!trash);

        DialogAnswers answers({answer, answer});
        rig.click(rig.profiles().delete_button());
        QVERIFY(!answers.questions().isEmpty());
        QVERIFY2(answers.questions()[0].startsWith("Delete profile \"A\"?"),
                 qPrintable(answers.questions()[0]));
        QVERIFY2(answers.questions()[0].contains(where), qPrintable(answers.questions()[0]));
        const bool deleted = answer == "Yes";
        QCOMPARE(fs::exists(rig.profiles_dir() / "A.json"), !deleted);
        QCOMPARE(rig.shown(), std::string(deleted ? "B" : "A"));
#ifndef Q_OS_WIN
        QCOMPARE(fs::exists(trash_folder.files() / "A.json"), deleted && trash);
        if (deleted && trash) QCOMPARE(read_file(trash_folder.files() / "A.json"), content);
#endif
        QCOMPARE(fs::exists(rig.profiles_dir() / "B.json"), true);
    }

    // A changed profile is marked in the title and the drop-down; a pick, Save as or the close
    // box asks about the change first: Save writes it, Discard drops it, Cancel stays.
    void unsaved_changes_are_marked_and_asked_about_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("answer");
        for (const char* action : {"pick B", "pick A again", "save as C", "close"}) {
            for (const char* answer : {"Save", "Discard", "Cancel"}) {
                QTest::addRow("%s, %s", action, answer) << QString(action) << QString(answer);
            }
        }
    }
    void unsaved_changes_are_marked_and_asked_about() {
        QFETCH(QString, action);
        QFETCH(QString, answer);
        Rig rig;
        rig.write(profile("A", {"a"}));
        rig.write(profile("B", {"b"}));
        SpammerApp& app = rig.open();
        QCOMPARE(app.windowTitle(), QString("DRAVOLIN SPAMMER"));
        rig.add_key("z");
        QCOMPARE(app.windowTitle(), QString("*A \u2014 DRAVOLIN SPAMMER"));
        QCOMPARE(rig.dropdown_texts(), (QStringList{"A \u2022", "B"}));

        QStringList answers{answer};
        if (action == "save as C") answers << "C";
        DialogAnswers boxes(answers);
        if (action == "close") {
            app.close();
        } else if (action == "save as C") {
            rig.click(rig.profiles().save_as_button());
        } else {
            QVERIFY(rig.pick_profile(action == "pick B" ? "B" : "A \u2022"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(boxes.questions().size(), 1, PATIENCE_MS);
        QVERIFY2(boxes.questions()[0].startsWith("\"A\" has unsaved changes."),
                 qPrintable(boxes.questions()[0]));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeModalWidget(), nullptr, PATIENCE_MS);

        const bool cancel = answer == "Cancel";
        const Strings edited{"a", "z"};
        QCOMPARE(rig.store->load_profile("A")->keys, answer == "Save" ? edited : Strings{"a"});
        QCOMPARE(fs::exists(rig.profiles_dir() / "C.json"), action == "save as C" && !cancel);
        if (action == "close") {
            QCOMPARE(app.isVisible(), cancel);
            QCOMPARE(rig.session->is_shut_down(), !cancel);
            return;
        }
        std::string shown = "A";
        Strings keys = answer == "Discard" ? Strings{"a"} : edited;
        if (cancel) {
            keys = edited;
        } else if (action == "pick B") {
            shown = "B";
            keys = {"b"};
        } else if (action == "save as C") {
            shown = "C";
            keys = edited;
            QCOMPARE(rig.store->load_profile("C")->keys, edited);
        }
        QCOMPARE(rig.shown(), shown);
        QCOMPARE(listed_texts(rig.key_list().get_keys()), keys);
        QCOMPARE(listed_texts(rig.spammer.config().keys), keys);
        QCOMPARE(rig.session->is_modified(), cancel);
        QCOMPARE(app.windowTitle(),
                 cancel ? QString("*A \u2014 DRAVOLIN SPAMMER") : QString("DRAVOLIN SPAMMER"));
    }

    // The shown profile follows its file: rewritten in place or replaced by a rename, it is
    // loaded again; with unsaved changes a notice says so and Save asks before replacing it;
    // removed, a notice says so and Delete takes the entry off the list.
    void the_shown_profile_follows_its_file() {
        Rig rig;
        rig.write(profile("A", {"a"}));
        rig.write(profile("B", {"b"}));
        rig.open();
        const fs::path file = rig.profiles_dir() / "A.json";
        auto keys = [&] { return listed_texts(rig.key_list().get_keys()); };

        std::ofstream(file, std::ios::in | std::ios::out | std::ios::trunc)
            << profile("A", {"x"}).to_dict().dump(2);
        QTRY_COMPARE_WITH_TIMEOUT(keys(), Strings{"x"}, PATIENCE_MS);
        QCOMPARE(listed_texts(rig.spammer.config().keys), Strings{"x"});
        QCOMPARE(rig.notice(), std::string("A.json was changed on disk; loaded it again."));
        QVERIFY(!rig.session->is_modified());

        std::ofstream(rig.profiles_dir() / "A.json.new") << profile("A", {"y"}).to_dict().dump(2);
        fs::rename(rig.profiles_dir() / "A.json.new", file);
        QTRY_COMPARE_WITH_TIMEOUT(keys(), Strings{"y"}, PATIENCE_MS);

        rig.add_key("z");
        const std::string by_hand = profile("A", {"w"}).to_dict().dump(2);
        // Binary: the bytes compared below are the bytes written, also where text mode adds CRs.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << by_hand;
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.notice().find("Save asks before replacing") != std::string::npos, PATIENCE_MS);
        QCOMPARE(keys(), (Strings{"y", "z"}));
        {
            DialogAnswers no({"No"});
            rig.click(rig.profiles().save_button());
            QCOMPARE(no.questions().size(), 1);
            QVERIFY2(no.questions()[0].startsWith("A.json was changed on disk"),
                     qPrintable(no.questions()[0]));
            QCOMPARE(read_file(file), by_hand);
        }
        {
            DialogAnswers yes({"Yes"});
            rig.click(rig.profiles().save_button());
            QCOMPARE(yes.questions().size(), 1);
            QCOMPARE(rig.store->load_profile("A")->keys, (Strings{"y", "z"}));
            QVERIFY(!rig.session->is_modified());
        }
        settle(2 * ProfilesController::REFRESH_DELAY_MS);
        QCOMPARE(keys(), (Strings{"y", "z"}));  // its own save is no change on disk

        fs::remove(file);
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.notice().find("\"A\" was deleted from the folder") != std::string::npos,
            PATIENCE_MS);
        DialogAnswers none({"Yes"});
        rig.click(rig.profiles().delete_button());
        QCOMPARE(none.questions(), QStringList{});
        QCOMPARE(rig.shown(), std::string("B"));
        QCOMPARE(rig.dropdown_names(), QStringList{"B"});
        QCOMPARE(keys(), Strings{"b"});
    }

    // A profile asked for from the command line while the shown one has unsaved changes: the
    // answer comes at once and says the window asks; the window shows it once answered. A quit
    // from the command line asks nothing: the changes are dropped with a console line.
    void command_line_requests_meet_unsaved_changes() {
        Rig rig;
        rig.write(profile("A", {"a"}));
        rig.write(profile("B", {"b"}));
        rig.open();
        QLocalServer server;
        const QString name =
            "dravolin-app-unsaved-" + QString::number(QCoreApplication::applicationPid());
        QLocalServer::removeServer(name);
        QVERIFY(server.listen(name));
        RemoteControl remote(server, *rig.session);
        auto files = snapshot(rig.profiles_dir());

        rig.add_key("z");
        DialogAnswers boxes({"Discard"});
        QCOMPARE(ask(name, "profile B\n"),
                 QByteArray("error \"A\" has unsaved changes; the window asks whether to save "
                            "them before it shows \"B\"\n"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.shown(), std::string("B"), PATIENCE_MS);
        QCOMPARE(boxes.questions().size(), 1);
        QCOMPARE(listed_texts(rig.key_list().get_keys()), Strings{"b"});

        rig.add_key("y");
        dravolin::test_support::CapturedOutput output;
        QCOMPARE(ask(name, "quit\n"), QByteArray("ok Status: Stopped (program closed)\n"));
        QVERIFY(rig.session->is_shut_down());
        QCOMPARE(boxes.questions().size(), 1);
        const std::string lines = output.take();
        QVERIFY2(lines.find("[SpammerApp] Unsaved changes to \"B\" dropped") != std::string::npos,
                 lines.c_str());
        QCOMPARE(snapshot(rig.profiles_dir()), files);
    }

    // The summary table of the hotkey actions, row by row: the state when the key is pressed,
    // the state after the press and after the release, and what the engine presses meanwhile.
    void hotkey_actions_data() {
        QTest::addColumn<SpammerState>("before");
        QTest::addColumn<QString>("hotkey");
        QTest::addColumn<QString>("while_held");  // STOPPED, RUNNING or PAUSED
        QTest::addColumn<SpammerState>("after_release");
        QTest::addColumn<QStringList>("config_while_held");  // keys, then clicks
        using S = SpammerState;
        const QStringList panels{"a"};
        QTest::newRow("toggle, stopped") << S::STOPPED << "toggle"
                                         << "RUNNING" << S::RUNNING << panels;
        QTest::newRow("toggle, running") << S::RUNNING << "toggle"
                                         << "STOPPED" << S::STOPPED << panels;
        QTest::newRow("toggle, paused") << S::PAUSED << "toggle"
                                        << "STOPPED" << S::STOPPED << panels;
        QTest::newRow("hold, stopped") << S::STOPPED << "hold"
                                       << "RUNNING" << S::STOPPED << panels;
        QTest::newRow("hold, running") << S::RUNNING << "hold"
                                       << "RUNNING" << S::RUNNING << panels;
        QTest::newRow("hold, paused") << S::PAUSED << "hold"
                                      << "PAUSED" << S::PAUSED << panels;
        QTest::newRow("focus hold, stopped") << S::STOPPED << "focus_hold"
                                             << "RUNNING" << S::STOPPED << QStringList{"q"};
        QTest::newRow("focus hold, running") << S::RUNNING << "focus_hold"
                                             << "RUNNING" << S::RUNNING << panels;
        QTest::newRow("focus hold, paused") << S::PAUSED << "focus_hold"
                                            << "PAUSED" << S::PAUSED << panels;
        QTest::newRow("right-click hold, stopped")
            << S::STOPPED << "right_click_hold"
            << "RUNNING" << S::STOPPED << QStringList{"right_click"};
        QTest::newRow("right-click hold, running") << S::RUNNING << "right_click_hold"
                                                   << "RUNNING" << S::RUNNING << panels;
        QTest::newRow("right-click hold, paused") << S::PAUSED << "right_click_hold"
                                                  << "PAUSED" << S::PAUSED << panels;
    }

    void hotkey_actions() {
        QFETCH(SpammerState, before);
        QFETCH(QString, hotkey);
        QFETCH(QString, while_held);
        QFETCH(SpammerState, after_release);
        QFETCH(QStringList, config_while_held);
        Rig rig;
        rig.write(with_target(profile(
            "A", {"a"},
            {{"toggle", "F6"}, {"hold", "F7"}, {"focus_hold", "Q"}, {"right_click_hold", "F9"}})));
        rig.open();
        QVERIFY(rig.enter(before));
        const std::map<QString, ListenerKey> keys{
            {"toggle", F6}, {"hold", F7}, {"focus_hold", Q}, {"right_click_hold", F9}};
        const ListenerKey key = keys.at(hotkey);

        rig.press(key);
        settle(150);
        QCOMPARE(state_name(rig.spammer.state()), while_held.toStdString());
        SpammerConfig config = rig.spammer.config();
        QStringList actions;
        for (const auto& listed : config.keys) actions << QString::fromStdString(listed.text);
        if (config.spacebar_enabled) actions << "space";
        if (config.left_click_enabled) actions << "left_click";
        if (config.right_click_enabled) actions << "right_click";
        QCOMPARE(actions, config_while_held);
        QCOMPARE(config.target_windows, std::string("Game"));

        rig.release(key);
        QVERIFY(rig.wait_for_state(after_release));
        QVERIFY(QTest::qWaitFor([&] { return rig.shown_state() == state_name(after_release); },
                                PATIENCE_MS));
        // After a focus or right-click hold the engine has the panels' configuration back.
        QCOMPARE(listed_texts(rig.spammer.config().keys), Strings{"a"});
        QCOMPARE(listed_texts(rig.key_list().get_keys()), Strings{"a"});
    }

    // Holds overlap as fingers do: the engine stops when the last hold comes up, unless a run
    // (running or paused) was going before the first went down; the panels' configuration is
    // back whenever a focus or right-click hold put its own in place.
    void overlapping_holds_end_with_the_last_one_up_data() {
        QTest::addColumn<SpammerState>("before");
        QTest::addColumn<QStringList>("events");  // +KEY down, -KEY up
        QTest::addColumn<SpammerState>("after");
        using S = SpammerState;
        QTest::newRow("hold, focus; hold up first")
            << S::STOPPED << QStringList{"+F7", "+Q", "-F7", "-Q"} << S::STOPPED;
        QTest::newRow("hold, focus; focus up first")
            << S::STOPPED << QStringList{"+F7", "+Q", "-Q", "-F7"} << S::STOPPED;
        QTest::newRow("focus, hold; focus up first")
            << S::STOPPED << QStringList{"+Q", "+F7", "-Q", "-F7"} << S::STOPPED;
        QTest::newRow("focus, right-click; both")
            << S::STOPPED << QStringList{"+Q", "+F9", "-F9", "-Q"} << S::STOPPED;
        QTest::newRow("running; hold, focus")
            << S::RUNNING << QStringList{"+F7", "+Q", "-F7", "-Q"} << S::RUNNING;
        QTest::newRow("paused; hold") << S::PAUSED << QStringList{"+F7", "-F7"} << S::PAUSED;
        QTest::newRow("paused; focus, right-click")
            << S::PAUSED << QStringList{"+Q", "+F9", "-Q", "-F9"} << S::PAUSED;
    }

    void overlapping_holds_end_with_the_last_one_up() {
        QFETCH(SpammerState, before);
        QFETCH(QStringList, events);
        QFETCH(SpammerState, after);
        Rig rig;
        rig.write(with_target(profile(
            "A", {"a"}, {{"hold", "F7"}, {"focus_hold", "Q"}, {"right_click_hold", "F9"}})));
        rig.open();
        QVERIFY(rig.enter(before));
        const std::map<QString, ListenerKey> keys{{"F7", F7}, {"Q", Q}, {"F9", F9}};

        int down = 0;
        for (const QString& event : events) {
            const ListenerKey key = keys.at(event.mid(1));
            event.startsWith('+') ? rig.press(key) : rig.release(key);
            down += event.startsWith('+') ? 1 : -1;
            settle(60);
            if (down > 0) QVERIFY(rig.spammer.state() != SpammerState::STOPPED);
        }
        QVERIFY(rig.wait_for_state(after));
        settle(200);
        QCOMPARE(rig.spammer.state(), after);
        QCOMPARE(listed_texts(rig.spammer.config().keys), Strings{"a"});
        QCOMPARE(listed_texts(rig.key_list().get_keys()), Strings{"a"});
        QVERIFY(rig.every_down_has_its_up() || after != SpammerState::STOPPED);
    }

    // A held key repeats its key-down report: the toggle acts once per physical press.
    void a_held_toggle_key_starts_once() {
        Rig rig;
        rig.write(profile("A", {"a"}));
        rig.open();
        for (int repeat = 0; repeat < 6; ++repeat) rig.press(F6);
        settle(150);
        QCOMPARE(rig.spammer.state(), SpammerState::RUNNING);
        rig.release(F6);
        rig.press(F6);
        QVERIFY(rig.wait_for_state(SpammerState::STOPPED));
    }

    void focus_hold_spams_only_the_held_key_data() {
        QTest::addColumn<QString>("slot_key");
        QTest::addColumn<QStringList>("pressed");  // what the engine presses while held
        QTest::newRow("Q") << "Q" << QStringList{"q"};
        QTest::newRow("MOUSE_LEFT") << "MOUSE_LEFT" << QStringList{"left"};
        QTest::newRow("MOUSE_RIGHT") << "MOUSE_RIGHT" << QStringList{"right"};
        QTest::newRow("MOUSE_MIDDLE") << "MOUSE_MIDDLE" << QStringList{"middle"};
        QTest::newRow("MOUSE_4") << "MOUSE_4" << QStringList{"mouse_4"};
        QTest::newRow("MOUSE_5") << "MOUSE_5" << QStringList{"mouse_5"};
    }

    void focus_hold_spams_only_the_held_key() {
        QFETCH(QString, slot_key);
        QFETCH(QStringList, pressed);
        Rig rig;
        ProfileData data = profile("A", {"a", "b"}, {{"focus_hold", slot_key.toStdString()}});
        data.spacebar_enabled = true;
        data.left_click_enabled = true;
        rig.write(data);
        rig.open();
        auto event = [&](bool down) {
            static const std::map<QString, MouseButton> buttons{
                {"MOUSE_LEFT", MouseButton::left},
                {"MOUSE_RIGHT", MouseButton::right},
                {"MOUSE_MIDDLE", MouseButton::middle},
                {"MOUSE_4", MouseButton::x1},
                {"MOUSE_5", MouseButton::x2}};
            if (slot_key == "Q") {
                down ? rig.press(Q) : rig.release(Q);
            } else {
                rig.click_mouse(buttons.at(slot_key), down);
            }
        };

        event(true);
        QVERIFY(rig.wait_for_state(SpammerState::RUNNING));
        settle(200);
        event(false);
        QVERIFY(rig.wait_for_state(SpammerState::STOPPED));

        QStringList seen;
        for (const auto& name : rig.pressed()) {
            if (!seen.contains(QString::fromStdString(name))) seen << QString::fromStdString(name);
        }
        QCOMPARE(seen, pressed);
        QVERIFY(rig.every_down_has_its_up());
        QCOMPARE(listed_texts(rig.key_list().get_keys()), (Strings{"a", "b"}));
        QCOMPARE(listed_texts(rig.spammer.config().keys), (Strings{"a", "b"}));
        QVERIFY(rig.spammer.config().spacebar_enabled);
    }

    void a_captured_key_is_bound_at_once_and_saved_only_by_save_data() {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("start_text");
        QTest::newRow("F8 onto Hold") << "hold" << QString("\u25B6 START (F6)");
        QTest::newRow("F8 onto Toggle") << "toggle" << QString("\u25B6 START (F8)");
    }

    void a_captured_key_is_bound_at_once_and_saved_only_by_save() {
        QFETCH(QString, slot);
        QFETCH(QString, start_text);
        const std::string type = slot.toStdString();
        Rig rig;
        rig.write(profile("A", {"a"}));
        rig.open();
        auto files = snapshot(rig.profiles_dir());

        rig.click(rig.card().key_button(type));
        QCOMPARE(rig.slot_text(type), QString("..."));
        rig.press(F8);
        rig.release(F8);
        QVERIFY(QTest::qWaitFor([&] { return rig.slot_text(type) == "F8"; }, PATIENCE_MS));
        QCOMPARE(bound(rig, type), std::optional<std::string>("F8"));
        QCOMPARE(rig.controls().start_button()->text(), start_text);
        QCOMPARE(snapshot(rig.profiles_dir()), files);

        rig.click(rig.profiles().save_button());
        auto saved = rig.store->load_profile("A");
        QVERIFY(saved);
        const HotkeyConfig& saved_slot =
            type == "hold" ? saved->hotkeys.hold : saved->hotkeys.toggle;
        QCOMPARE(saved_slot.key_name, std::optional<std::string>("F8"));
    }

    // Mended: the card shows "..." while a capture waits; Save stores the slot's binding.
    // A slot holding the card's empty mark or a name that names no key shows and binds nothing,
    // and Save writes it as empty. A name a capture writes binds its key, also outside the
    // display names ("ALT_GR").
    void slots_naming_no_key_show_and_bind_nothing() {
        Rig rig;
        rig.write(profile("A", {"a"},
                          {{"toggle", "F6"},
                           {"hold", "\u2014"},
                           {"focus_hold", "SPACEBAR"},
                           {"right_click_hold", "ALT_GR"}}));
        rig.open();
        QCOMPARE(bound(rig, "right_click_hold"), std::optional<std::string>("ALT_GR"));

        for (auto type : {"hold", "focus_hold"}) {
            QCOMPARE(rig.slot_text(type), QString("\u2014"));
            QCOMPARE(bound(rig, type), std::nullopt);
        }
        QCOMPARE(bound(rig, "toggle"), std::optional<std::string>("F6"));
        rig.click(rig.profiles().save_button());
        auto saved = rig.store->load_profile("A");
        QVERIFY(saved);
        QCOMPARE(saved->hotkeys.hold.key_name, std::nullopt);
        QCOMPARE(saved->hotkeys.focus_hold.key_name, std::nullopt);
    }

    void save_while_a_capture_waits_keeps_the_binding_data() {
        QTest::addColumn<QString>("hold_key");
        QTest::newRow("bound to F7") << "F7";
        QTest::newRow("unbound") << "";
    }

    void save_while_a_capture_waits_keeps_the_binding() {
        QFETCH(QString, hold_key);
        std::map<std::string, std::string> bindings{{"toggle", "F6"}};
        if (!hold_key.isEmpty()) bindings["hold"] = hold_key.toStdString();
        Rig rig;
        rig.write(profile("A", {"a"}, bindings));
        rig.open();

        rig.click(rig.card().key_button("hold"));
        QCOMPARE(rig.slot_text("hold"), QString("..."));
        rig.click(rig.profiles().save_button());

        auto saved = rig.store->load_profile("A");
        QVERIFY(saved);
        auto expected = hold_key.isEmpty() ? std::nullopt : std::optional(hold_key.toStdString());
        QCOMPARE(saved->hotkeys.hold.key_name, expected);
        QVERIFY(read_file(rig.profiles_dir() / "A.json").find("\"...\"") == std::string::npos);
        QCOMPARE(rig.slot_text("hold"), QString("..."));  // the capture still waits
    }

    // Mended: a slot without a key in the applied profile has no binding in the manager either.
    void an_empty_slot_clears_the_binding() {
        Rig rig;
        rig.write(profile(
            "A", {"a"},
            {{"toggle", "F6"}, {"hold", "F7"}, {"focus_hold", "Q"}, {"right_click_hold", "F9"}}));
        rig.write(profile("B", {"b"}, {}));
        rig.open();
        QCOMPARE(bound(rig, "hold"), std::optional<std::string>("F7"));

        QVERIFY(rig.pick_profile("B"));
        for (auto type : {"toggle", "hold", "focus_hold", "right_click_hold"}) {
            QCOMPARE(rig.slot_text(type), QString("\u2014"));
            QCOMPARE(bound(rig, type), std::nullopt);
        }
        QCOMPARE(rig.controls().start_button()->text(), QString("\u25B6 START"));
        rig.press(F6);
        rig.press(F7);
        settle(150);
        QCOMPARE(rig.spammer.state(), SpammerState::STOPPED);
    }

    void save_as_makes_a_second_profile_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QStringList>("listed_after");
        QTest::addColumn<QString>("shown_after");
        QTest::newRow("a new name")
            << std::optional<QString>("Second!") << QStringList{"A", "Second!"} << "Second!";
        QTest::newRow("an empty name") << std::optional<QString>("  ") << QStringList{"A"} << "A";
        QTest::newRow("cancel") << std::optional<QString>() << QStringList{"A"} << "A";
    }

    void save_as_makes_a_second_profile() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QStringList, listed_after);
        QFETCH(QString, shown_after);
        Rig rig;
        rig.write(profile("A", {"a"}));
        rig.open();
        rig.add_key("z");
        auto files = snapshot(rig.profiles_dir());

        // The key added is asked about first: the new profile takes it, A's file stays.
        DialogAnswers answers({"Discard", answer.value_or("<Escape>")});
        rig.click(rig.profiles().save_as_button());
        QCOMPARE(answers.questions().size(), 1);
        QCOMPARE(rig.dropdown_names(), listed_after);
        QCOMPARE(QString::fromStdString(rig.profiles().get_current_profile()), shown_after);
        if (listed_after.size() == 1) {
            QCOMPARE(snapshot(rig.profiles_dir()), files);
            return;
        }
        // The store's file name rule: "Second!" lives in Second.json; A is left as it was.
        auto saved = rig.store->load_profile("Second!");
        QVERIFY(saved);
        QCOMPARE(saved->name, std::string("Second!"));
        QCOMPARE(saved->keys, (Strings{"a", "z"}));
        QVERIFY(fs::exists(rig.profiles_dir() / "Second.json"));
        QCOMPARE(read_file(rig.profiles_dir() / "A.json"), files.at("A.json"));
    }

    // The prompt leaves a window manager's title bar room for its whole title beside the
    // bar's buttons (openbox cut it to "Save ... file as" at the prompt's own width).
    void the_save_as_prompt_has_room_for_its_title() {
        Rig rig;
        rig.write(profile("A", {"a"}));
        rig.open();
        int width = 0;
        int title = 0;
        QTimer::singleShot(0, [&] {
            if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; },
                                 PATIENCE_MS))
                return;
            QWidget* dialog = QApplication::activeModalWidget();
            width = dialog->width();
            title = QFontMetrics(dialog->font()).horizontalAdvance(dialog->windowTitle());
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        rig.click(rig.profiles().save_as_button());
        QVERIFY(title > 0);
        QVERIFY2(width >= title + 150, qPrintable(QString("%1 for %2").arg(width).arg(title)));
    }

    // Names that share a file: Save as asks before it writes over the profile there, and No
    // leaves every file as it was.
    void save_as_asks_before_replacing_a_profile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("answer");  // Yes, No, or "" when no question may come
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("file");
        QTest::newRow("Keep! over Keep, no")
            << "Keep!"
            << "No"
            << "Saving as \"Keep!\" replaces the profile \"Keep\". Replace it?"
            << "Keep.json";
        QTest::newRow("Keep! over Keep, yes")
            << "Keep!"
            << "Yes"
            << "Saving as \"Keep!\" replaces the profile \"Keep\". Replace it?"
            << "Keep.json";
        QTest::newRow("??? over Default, no")
            << "???"
            << "No"
            << "Saving as \"???\" replaces the profile \"Default\". Replace it?"
            << "Default.json";
        QTest::newRow("the same name, yes") << "Keep"
                                            << "Yes"
                                            << "A profile named \"Keep\" exists. Replace it?"
                                            << "Keep.json";
        QTest::newRow("a new name") << "Fresh"
                                    << ""
                                    << ""
                                    << "Fresh.json";
    }

    void save_as_asks_before_replacing_a_profile() {
        QFETCH(QString, name);
        QFETCH(QString, answer);
        QFETCH(QString, question);
        QFETCH(QString, file);
        Rig rig;
        rig.write(profile("Keep", {"k"}));
        rig.write(profile("Default", {"d"}));
        rig.open();
        rig.add_key("z");
        auto files = snapshot(rig.profiles_dir());

        // The key added is asked about first; the new profile takes it either way.
        DialogAnswers answers({"Discard", name, answer});
        rig.click(rig.profiles().save_as_button());
        QStringList questions = answers.questions();
        QVERIFY(questions.takeFirst().startsWith("\"Default\" has unsaved changes."));
        QCOMPARE(questions, question.isEmpty() ? QStringList{} : QStringList{question});
        if (answer == "No") {
            QCOMPARE(snapshot(rig.profiles_dir()), files);
            return;
        }
        auto saved = rig.store->load_profile(name.toStdString());
        QVERIFY(saved);
        QCOMPARE(saved->name, name.toStdString());
        QCOMPARE(
            read_file(rig.profiles_dir() / file.toStdString()).find("\"z\"") != std::string::npos,
            true);
    }

    // The profile a Save as wrote is known by the bytes written: with the file left as written,
    // or deleted and put back with those bytes, nothing says it changed on disk, a Save of a
    // later edit asks nothing, and the file is not loaded again over the edit.
    void a_file_written_by_save_as_is_not_taken_for_a_change_data() {
        QTest::addColumn<bool>("deleted_and_put_back");
        QTest::newRow("left as written") << false;
        QTest::newRow("deleted and put back") << true;
    }

    void a_file_written_by_save_as_is_not_taken_for_a_change() {
        QFETCH(bool, deleted_and_put_back);
        Rig rig;
        rig.write(profile("A", {"a"}));
        rig.open();
        {
            DialogAnswers name({"B"});
            rig.click(rig.profiles().save_as_button());
        }
        QCOMPARE(rig.shown(), std::string("B"));
        const fs::path file = rig.profiles_dir() / "B.json";
        const std::string written = read_file(file);
        if (deleted_and_put_back) {
            fs::remove(file);
            QTRY_VERIFY_WITH_TIMEOUT(rig.notice().find("was deleted") != std::string::npos,
                                     PATIENCE_MS);
            std::ofstream(rig.profiles_dir() / "B.json.new", std::ios::binary) << written;
            fs::rename(rig.profiles_dir() / "B.json.new", file);
        }
        rig.add_key("z");
        settle(3 * ProfilesController::REFRESH_DELAY_MS);
        QCOMPARE(rig.notice(), std::string());
        QCOMPARE(listed_texts(rig.key_list().get_keys()), (Strings{"a", "z"}));

        DialogAnswers none({"No"});
        rig.click(rig.profiles().save_button());
        QCOMPARE(none.questions(), QStringList{});
        QCOMPARE(rig.store->load_profile("B")->keys, (Strings{"a", "z"}));
        QVERIFY(!rig.session->is_modified());
    }

    // A second click on a slot whose capture waits abandons it: the click's own press is not
    // captured, the slot shows its key again, and that key still toggles. A click on another
    // slot moves the capture there.
    void a_hotkey_capture_can_be_abandoned() {
        Rig rig;
        rig.write(profile("A", {"a"}, {{"toggle", "F6"}, {"hold", "F7"}}));
        rig.open();
        QPushButton* toggle = rig.card().key_button("toggle");
        auto press_on = [&](QPushButton* button) {
            const QPoint at = device_pixel_screen_rect(*button)->center();
            on_listener_thread(
                [&] { rig.listeners.click(MouseButton::left, true, at.x(), at.y()); });
            QTest::mouseClick(button, Qt::LeftButton);
            on_listener_thread(
                [&] { rig.listeners.click(MouseButton::left, false, at.x(), at.y()); });
        };

        rig.click(toggle);
        QCOMPARE(rig.slot_text("toggle"), QString("..."));
        press_on(toggle);
        settle();
        QCOMPARE(rig.slot_text("toggle"), QString("F6"));
        QVERIFY(!rig.manager.is_capturing());
        QCOMPARE(bound(rig, "toggle"), std::optional<std::string>("F6"));
        rig.click_mouse(MouseButton::left, true);  // a left click elsewhere toggles nothing
        rig.click_mouse(MouseButton::left, false);
        rig.press(F6);
        rig.release(F6);
        QVERIFY(QTest::qWaitFor([&] { return rig.shown_state() == "RUNNING"; }, PATIENCE_MS));
        rig.click(rig.controls().stop_button());
        QVERIFY(rig.wait_for_state(SpammerState::STOPPED));

        rig.click(rig.card().key_button("hold"));
        press_on(toggle);
        settle();
        QCOMPARE(rig.slot_text("hold"), QString("F7"));
        QCOMPARE(rig.slot_text("toggle"), QString("..."));
        QCOMPARE(rig.manager.get_capture_target(), std::optional(dravolin::HotkeySlot::toggle));
        rig.press(F8);
        QVERIFY(QTest::qWaitFor([&] { return rig.slot_text("toggle") == "F8"; }, PATIENCE_MS));
        QCOMPARE(bound(rig, "hold"), std::optional<std::string>("F7"));
    }

    // A profile shown again while a slot's capture waits (its file edited by hand, or the
    // watcher's look at the folder after a Save as) leaves the capture waiting on the slot and in
    // the hotkey manager alike: a second click still abandons it, showing the key the file now
    // binds, and a key pressed is still captured.
    void a_capture_waits_on_through_a_reload_of_its_profile_data() {
        QTest::addColumn<bool>("by_save_as");
        QTest::addColumn<bool>("second_click");
        QTest::newRow("edited by hand, second click") << false << true;
        QTest::newRow("edited by hand, a key pressed") << false << false;
        QTest::newRow("after a Save as, second click") << true << true;
    }

    void a_capture_waits_on_through_a_reload_of_its_profile() {
        QFETCH(bool, by_save_as);
        QFETCH(bool, second_click);
        Rig rig;
        rig.write(profile("A", {"a"}, {{"toggle", "F6"}, {"focus_hold", "F7"}}));
        rig.open();
        std::string expected = "F7";
        if (by_save_as) {
            DialogAnswers name({"B"});
            rig.click(rig.profiles().save_as_button());
        }
        QPushButton* slot = rig.card().key_button("focus_hold");
        rig.click(slot);
        QCOMPARE(rig.slot_text("focus_hold"), QString("..."));
        if (!by_save_as) {
            std::ofstream(rig.profiles_dir() / "A.json", std::ios::trunc)
                << profile("A", {"a"}, {{"toggle", "F6"}, {"focus_hold", "F9"}}).to_dict().dump(2);
            QTRY_VERIFY_WITH_TIMEOUT(rig.notice().find("loaded it again") != std::string::npos,
                                     PATIENCE_MS);
            expected = "F9";
        }
        settle(3 * ProfilesController::REFRESH_DELAY_MS);
        QCOMPARE(rig.slot_text("focus_hold"), QString("..."));
        QCOMPARE(rig.manager.get_capture_target(), std::optional(dravolin::HotkeySlot::focus_hold));

        if (second_click) {
            const QPoint at = device_pixel_screen_rect(*slot)->center();
            on_listener_thread(
                [&] { rig.listeners.click(MouseButton::left, true, at.x(), at.y()); });
            rig.click(slot);
            on_listener_thread(
                [&] { rig.listeners.click(MouseButton::left, false, at.x(), at.y()); });
        } else {
            rig.press(F8);
            rig.release(F8);
            expected = "F8";
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig.slot_text("focus_hold"), to_qstring(expected), PATIENCE_MS);
        QVERIFY(!rig.manager.is_capturing());
        QCOMPARE(bound(rig, "focus_hold"), std::optional(expected));
    }

    // The slot just clicked stays under the pointer: a side button pressed there is the key
    // meant, as it clicks no button, and the next key keeps its own use.
    void a_side_button_pressed_on_the_slot_just_clicked_is_captured() {
        Rig rig;
        rig.write(profile("A", {"a"}, {{"toggle", "F6"}}));
        rig.open();
        QPushButton* slot = rig.card().key_button("focus_hold");
        const QPoint at = device_pixel_screen_rect(*slot)->center();
        rig.click(slot);
        on_listener_thread([&] { rig.listeners.click(MouseButton::x2, true, at.x(), at.y()); });
        on_listener_thread([&] { rig.listeners.click(MouseButton::x2, false, at.x(), at.y()); });
        QVERIFY(
            QTest::qWaitFor([&] { return rig.slot_text("focus_hold") == "MOUSE_5"; }, PATIENCE_MS));
        QCOMPARE(bound(rig, "focus_hold"), std::optional<std::string>("MOUSE_5"));
        rig.press(F6);
        rig.release(F6);
        QVERIFY(QTest::qWaitFor([&] { return rig.shown_state() == "RUNNING"; }, PATIENCE_MS));
        QCOMPARE(rig.slot_text("focus_hold"), QString("MOUSE_5"));
        rig.click(rig.controls().stop_button());
        QVERIFY(rig.wait_for_state(SpammerState::STOPPED));
    }

    // A press that a capture takes is the key captured, not a hotkey: nothing runs through the
    // press and its release, and the key keeps its use afterwards.
    void a_press_taken_by_a_capture_fires_no_hotkey_data() {
        QTest::addColumn<QString>("capture");  // "key list", or the hotkey slot captured into
        QTest::addColumn<QString>("pressed");
        auto row = [](const char* name, QString capture, QString pressed) {
            QTest::newRow(name) << capture << pressed;
        };
        row("key list, toggle key", "key list", "F6");
        row("key list, hold key", "key list", "F7");
        row("key list, focus-hold key", "key list", "Q");
        row("key list, right-click-hold button", "key list", "MOUSE_4");
        row("toggle slot, hold key", "toggle", "F7");
        row("hold slot, toggle key", "hold", "F6");
    }

    void a_press_taken_by_a_capture_fires_no_hotkey() {
        QFETCH(QString, capture);
        QFETCH(QString, pressed);
        Rig rig;
        rig.write(with_target(profile("A", {"a"},
                                      {{"toggle", "F6"},
                                       {"hold", "F7"},
                                       {"focus_hold", "Q"},
                                       {"right_click_hold", "MOUSE_4"}})));
        rig.open();
        rig.windowing->set_foreground_title("Game");
        const bool key_list = capture == "key list";
        const std::string slot = capture.toStdString();
        rig.click(key_list ? rig.key_list().capture_button() : rig.card().key_button(slot));
        feed(rig.listeners, pressed, true);
        settle();  // the capture's report is handled
        const Strings listed{"a", pressed.toLower().toStdString()};
        QVERIFY(QTest::qWaitFor(
            [&] {
                return key_list ? listed_texts(rig.key_list().get_keys()) == listed
                                : !rig.manager.is_capturing();
            },
            PATIENCE_MS));
        // One key, one slot: another slot's key is refused, the slot keeps its own; the press
        // is the capture's all the same.
        if (!key_list) QCOMPARE(rig.slot_text(slot), QString(slot == "toggle" ? "F6" : "F7"));
        settle(150);
        QCOMPARE(rig.spammer.state(), SpammerState::STOPPED);
        feed(rig.listeners, pressed, false);
        settle(150);
        QCOMPARE(rig.spammer.state(), SpammerState::STOPPED);
        QCOMPARE(rig.shown_state(), std::string("STOPPED"));
        QVERIFY(rig.pressed().empty());
        if (!key_list) return;

        // The next press of the key is its hotkey again.
        feed(rig.listeners, pressed, true);
        QVERIFY(QTest::qWaitFor([&] { return rig.shown_state() == "RUNNING"; }, PATIENCE_MS));
        feed(rig.listeners, pressed, false);
        rig.click(rig.controls().stop_button());
        QVERIFY(rig.wait_for_state(SpammerState::STOPPED));
        QCOMPARE(listed_texts(rig.key_list().get_keys()), listed);
    }

    // A key list capture abandoned by a second click on its button takes no press: the next
    // press of a hotkey acts.
    void an_abandoned_key_list_capture_leaves_the_hotkeys_acting() {
        Rig rig;
        rig.write(profile("A", {"a"}));
        rig.open();
        QPushButton* button = rig.key_list().capture_button();
        rig.click(button);
        QVERIFY(rig.key_list().is_capturing());
        // The second click as a person makes it: its press reaches the global listeners too.
        const QPoint at = device_pixel_screen_rect(*button)->center();
        on_listener_thread([&] { rig.listeners.click(MouseButton::left, true, at.x(), at.y()); });
        QTest::mouseClick(button, Qt::LeftButton);
        on_listener_thread([&] { rig.listeners.click(MouseButton::left, false, at.x(), at.y()); });
        QVERIFY(!rig.key_list().is_capturing());
        rig.press(F6);
        rig.release(F6);
        QVERIFY(QTest::qWaitFor([&] { return rig.shown_state() == "RUNNING"; }, PATIENCE_MS));
        rig.click(rig.controls().stop_button());
        QVERIFY(rig.wait_for_state(SpammerState::STOPPED));
        QCOMPARE(listed_texts(rig.key_list().get_keys()), Strings{"a"});
    }

    // With its own window, or one out of its reach, in front the program sends nothing and
    // says why.
    void in_front_of_a_window_it_must_not_reach_the_run_pauses_and_says_why() {
        Rig rig;
        rig.write(profile("A", {"a"}));
        rig.open();
        rig.windowing->set_foreground_own(true);
        rig.click(rig.controls().start_button());
        QTRY_COMPARE(rig.controls().status_text(),
                     std::string("Status: Paused (this window is in front)"));
        QVERIFY(rig.pressed().empty());
        rig.windowing->set_foreground_own(false);
        rig.windowing->set_foreground_elevated(true);
        QTRY_COMPARE(rig.controls().status_text(),
                     std::string("Status: Paused (target runs as administrator)"));
        QCOMPARE(shown_text_color(*rig.controls().status_label()),
                 QString::fromStdString(color("status_paused")));
        QVERIFY(rig.pressed().empty());
        rig.windowing->set_foreground_elevated(false);
        QTRY_COMPARE(rig.controls().status_text(),
                     std::string("Status: Running (every window: no target set)"));
        QVERIFY(rig.wait_for_press("a"));
        rig.click(rig.controls().stop_button());
        QVERIFY(rig.wait_for_state(SpammerState::STOPPED));
    }

    // What the engine sends while this window is in front without the engine knowing it yet
    // reaches no widget: not the focused target entry, not the check box under the pointer. A
    // click on Stop meanwhile stops the run, and the entry then takes what the person types.
    void the_engines_own_input_never_acts_on_this_window_data() {
        QTest::addColumn<bool>("clicks");
        QTest::newRow("keys into the focused entry") << false;
        QTest::newRow("clicks on the check box under the pointer") << true;
    }

    void the_engines_own_input_never_acts_on_this_window() {
        QFETCH(bool, clicks);
        auto delivering = std::make_unique<DeliveringInjection>();
        DeliveringInjection& window_system = *delivering;
        // A click lands here only when sent as the pointer arrives, and is taken for the
        // engine's while the engine holds it; a key also a moment after its release.
        Rig rig(clicks ? 0.2 : 0.002, std::move(delivering));
        ProfileData data = with_target(profile("A", clicks ? Strings{} : Strings{"q"}));
        data.left_click_enabled = clicks;
        rig.write(data);
        SpammerApp& app = rig.open();
        app.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&app));
        QLineEdit* entry = rig.app->right_panel->target_windows_panel()->target_entry();
        QCheckBox* box = rig.app->right_panel->target_windows_panel()->pause_checkbox();
        QTest::mouseClick(entry, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), entry);
        window_system.under_pointer = box;
        QSignalSpy box_clicks(box, &QCheckBox::clicked);

        QVERIFY(rig.enter(SpammerState::RUNNING));
        // The event loop runs meanwhile, as the window system's deliveries need it.
        QTRY_VERIFY_WITH_TIMEOUT(rig.injection->calls().size() >= 8, PATIENCE_MS);
        settle(50);  // every delivery posted so far has run
        QCOMPARE(entry->text(), QString("Game"));
        QCOMPARE(box_clicks.count(), 0);
        QCOMPARE(rig.spammer.config().target_windows, std::string("Game"));

        // The person's pointer on the window: the engine holds its clicks back, and the one it
        // held when the pointer came ends.
        rig.windowing->set_pointer_own(true);
        if (clicks) QTRY_VERIFY_WITH_TIMEOUT(rig.every_down_has_its_up(), PATIENCE_MS);
        rig.click(rig.controls().stop_button());
        QVERIFY(rig.wait_for_state(SpammerState::STOPPED));
        QTest::keyClicks(entry, "x");
        QCOMPARE(entry->text(), QString("Gamex"));
    }

    // Names no backend can press stay listed, their tags marked with the reason; a run that can
    // press nothing says so beside "Running" and sends nothing, until a quick action or a key
    // that can be pressed gives it something to press.
    void a_run_that_can_press_nothing_says_so_and_sends_nothing() {
        Rig rig;
        const QStringList unpressable{"NotAKey", "ctrl+foo", "???", "vk_999", "mouse_9"};
        std::set<std::string> unknown;
        for (const QString& name : unpressable) unknown.insert(name.toLower().toStdString());
        rig.injection->set_unknown_names(unknown);
        rig.write(profile("A", {}));
        rig.open().resize(700, 450);  // the smallest window: the notes must fit
        const std::string running = "Status: Running";
        const std::string nothing_listed = running + " (nothing to press)";
        const std::string nothing_pressable = running + " (no listed key can be pressed)";
        const std::string every_window = running + " (every window: no target set)";
        auto status = [&] { return rig.controls().status_text(); };

        rig.click(rig.controls().start_button());
        QTRY_COMPARE(status(), nothing_listed);
        QTRY_VERIFY(status_fits(rig));
        for (const QString& name : unpressable) rig.add_key(name);
        QTRY_COMPARE(status(), nothing_pressable);
        QTRY_VERIFY(status_fits(rig));
        QCOMPARE(rig.controls().status_color(), color("status_running"));
        const auto tags = rig.key_list().tags();
        QCOMPARE(tags.size(), std::size_t(unpressable.size()));
        for (std::size_t i = 0; i < tags.size(); ++i) {
            const QString name = unpressable[static_cast<int>(i)].toLower();
            QCOMPARE(tags[i]->toolTip(),
                     QString("\u201c%1\u201d is not a key this program can press").arg(name));
            QCOMPARE(shown_text_color(*tags[i]->findChild<QLabel*>()),
                     QString::fromStdString(color("text_muted")));
        }
        QTest::qWait(300);
        auto sent = [&] {
            int count = 0;
            for (const auto& call : rig.injection->calls()) count += call.sent ? 1 : 0;
            return count;
        };
        QCOMPARE(sent(), 0);
        QCOMPARE(rig.spammer.state(), SpammerState::RUNNING);

        QCheckBox* space = rig.app->left_panel->quick_actions_panel()->spacebar_checkbox();
        rig.click(space);
        QTRY_COMPARE(status(), every_window);
        QTRY_VERIFY(status_fits(rig));
        QVERIFY(rig.wait_for_press("space"));
        rig.click(space);
        QTRY_COMPARE(status(), nothing_pressable);

        rig.type_with_window_in_front([&] { rig.add_key("Left Click"); });  // a mouse action name
        QTRY_COMPARE(status(), every_window);
        QVERIFY(rig.wait_for_press("left"));
        QCOMPARE(rig.key_list().tags().back()->toolTip(), QString());
        // The person's pointer on the window: the engine holds its clicks back, and the one it
        // held when the pointer came ends.
        rig.windowing->set_pointer_own(true);
        auto left_is_up = [&] {
            const auto calls = rig.injection->calls();
            auto last = std::find_if(calls.rbegin(), calls.rend(),
                                     [](const auto& call) { return call.name == "left"; });
            return last != calls.rend() && !last->is_down();
        };
        QTRY_VERIFY_WITH_TIMEOUT(left_is_up(), PATIENCE_MS);
        rig.click(rig.controls().stop_button());
        QVERIFY(rig.wait_for_state(SpammerState::STOPPED));
        QTRY_COMPARE(status(), std::string("Status: Stopped"));
    }

    // A click on a control leaves the keyboard focus where it was, so keys that reach this
    // window afterwards (the engine's among them) operate none of its buttons.
    // The speed section and a tag's editor, used as a person does, reach the engine's
    // configuration and mark the profile changed; a refused pace leaves the engine's.
    void the_pace_the_limit_and_a_keys_marks_reach_the_engine() {
        Rig rig;
        rig.write(profile("A", {"a", "w"}));
        SpammerApp& app = rig.open();
        SpeedPanel& speed = *app.left_panel->speed_panel();
        rig.click(speed.fold_button());
        auto type_into = [](QAbstractSpinBox* field, const QString& text) {
            field->setFocus(Qt::TabFocusReason);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, text);
            QTest::keyClick(field, Qt::Key_Return);
        };
        type_into(speed.delay_box(), "120");
        QCOMPARE(rig.spammer.config().timing, (RunTiming{120, 10, 40}));
        QVERIFY(rig.session->is_modified());
        type_into(speed.hold_max_box(), "5");
        QVERIFY(speed.timing_refusal()->isVisible());
        QCOMPARE(rig.spammer.config().timing, (RunTiming{120, 10, 40}));

        speed.limit_mode()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(speed.limit_mode(), Qt::Key_End);
        QCOMPARE(rig.spammer.config().stop_after,
                 std::optional(StopAfter{StopAfter::Unit::presses, 1000}));

        QTest::mouseClick(rig.key_list().tags()[1]->findChild<QLabel*>(), Qt::LeftButton);
        KeyTagEditor& editor = *rig.key_list().tag_editor();
        QTest::keyClicks(editor.interval_entry(), "20");
        QTest::mouseClick(editor.held_check(), Qt::LeftButton);
        QTest::mouseClick(editor.set_button(), Qt::LeftButton);
        const std::vector<ListedKey>& keys = rig.spammer.config().keys;
        QCOMPARE(keys.size(), std::size_t(2));
        QCOMPARE(keys[1].interval, std::optional(20.0));
        QVERIFY(keys[1].held);
        QCOMPARE(rig.session->keys()[1].interval, std::optional(20.0));
    }

    void a_click_on_a_control_takes_no_keyboard_focus() {
        Rig rig;
        rig.write(profile("A", {"a"}));
        rig.write(profile("B", {"b"}));
        SpammerApp& app = rig.open();
        app.activateWindow();
        QWidget* entry = rig.key_list().key_entry();
        entry->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), entry);
        TrashFolder trash;
        // A second Yes for a trash that refuses the file (Wine's may).
        DialogAnswers yes({"Yes", "Yes"});
        const std::vector<QWidget*> controls = {
            rig.card().enabled_check_box("hold"), rig.profiles().save_button(),
            rig.profiles().delete_button(), rig.controls().start_button()};
        for (QWidget* control : controls) {
            QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
            // Delete's question takes the focus while it is open; the window, active again
            // once it is answered, has it where it was.
            if (control == rig.profiles().delete_button()) app.activateWindow();
            QTRY_COMPARE(QApplication::focusWidget(), entry);
        }
        QVERIFY(QTest::qWaitFor([&] { return rig.shown_state() == "RUNNING"; }, PATIENCE_MS));
        rig.click(rig.controls().stop_button());
        QVERIFY(rig.wait_for_state(SpammerState::STOPPED));
        // The first start's state: nothing focused. Space, Return and letters press nothing.
        entry->clearFocus();
        QVERIFY(QTest::qWaitFor([&] { return rig.shown_state() == "STOPPED"; }, PATIENCE_MS));
        auto files = snapshot(rig.profiles_dir());
        rig.click(rig.controls().start_button());
        QVERIFY(rig.wait_for_state(SpammerState::RUNNING));
        rig.type_with_window_in_front([&] {
            for (auto key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_X, Qt::Key_B}) {
                QTest::keyClick(&app, key);
                QCOMPARE(QApplication::activeModalWidget(), nullptr);
            }
        });
        QVERIFY(rig.wait_for_state(SpammerState::RUNNING));
        QCOMPARE(rig.spammer.state(), SpammerState::RUNNING);
        QCOMPARE(rig.profiles().get_current_profile(), std::string("B"));  // A was deleted
        QCOMPARE(snapshot(rig.profiles_dir()), files);
        // Tab still reaches the controls.
        rig.type_with_window_in_front([&] { QTest::keyClick(&app, Qt::Key_Tab); });
        QVERIFY(QApplication::focusWidget() != nullptr);
    }

#ifndef _WIN32
    // Last: it runs the application's own event loop to its end.
    void a_termination_signal_in_a_long_hold_releases_the_key_and_exits_0() {
        Rig rig(0.6);
        rig.write(profile("A", {"a"}));
        SpammerApp& app = rig.open();
        rig.click(rig.controls().start_button());
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!rig.injection->calls().empty()) {
                poll.stop();
                std::raise(SIGTERM);  // the key is down now, for 0.6 s
            }
        });
        poll.start(5);

        QCOMPARE(exec_main_window(app), 0);
        auto calls = rig.injection->calls();
        QCOMPARE(calls.size(), std::size_t(2));
        QVERIFY(calls.back().kind == FakeInjection::Kind::KEY_UP);
        QCOMPARE(calls.back().name, std::string("a"));
        QCOMPARE(rig.spammer.state(), SpammerState::STOPPED);
        QVERIFY(!rig.manager.is_running());
    }

    // A request to end the program while the Save as prompt waits ends the prompt's own event
    // loop too; nothing is saved.
    void a_termination_signal_while_the_save_as_prompt_is_open_exits_0() {
        Rig rig;
        rig.write(profile("A", {"a"}));
        SpammerApp& app = rig.open();
        auto files = snapshot(rig.profiles_dir());
        QTimer::singleShot(0, [&] { rig.click(rig.profiles().save_as_button()); });
        QTimer::singleShot(200, [] {
            if (QApplication::activeModalWidget() != nullptr) std::raise(SIGTERM);
        });

        QCOMPARE(exec_main_window(app), 0);
        QVERIFY(!rig.manager.is_running());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(snapshot(rig.profiles_dir()), files);
    }
    // A request to end the program while the close box's question waits: no answer is waited
    // for, the changes are dropped with a console line, and the program ends with status 0.
    void a_termination_signal_while_the_close_question_is_open_exits_0() {
        Rig rig;
        rig.write(profile("A", {"a"}));
        SpammerApp& app = rig.open();
        rig.add_key("z");
        auto files = snapshot(rig.profiles_dir());
        QTimer::singleShot(0, [&] { app.close(); });
        QTimer::singleShot(200, [] {
            if (QApplication::activeModalWidget() != nullptr) std::raise(SIGTERM);
        });

        dravolin::test_support::CapturedOutput output;
        QCOMPARE(exec_main_window(app), 0);
        const std::string lines = output.take();
        QVERIFY2(lines.find("Unsaved changes to \"A\" dropped") != std::string::npos,
                 lines.c_str());
        QVERIFY(!rig.manager.is_running());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(snapshot(rig.profiles_dir()), files);
    }
#endif
};

QTEST_MAIN(AppTest)
#include "app_test.moc"
