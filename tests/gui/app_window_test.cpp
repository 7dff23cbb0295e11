// The main window as a keyboard user and a user of small and large screens meet it: Tab and
// Shift+Tab through every control in reading order, each control named, explained and marked
// while it has the focus; Start, Stop and the status in view at every size the window allows;
// the hotkey slots' parts together at any width; tool tips in the theme's colours; profile names
// in Chinese, Japanese and Korean drawn with real glyphs.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTimer>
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
#include "gui/components/elided_label.hpp"
#include "gui/components/left_panel.hpp"
#include "gui/components/right_panel.hpp"
#include "gui/theme/theme.hpp"
#include "panel_test_support.hpp"
#include "profiles/profile_store.hpp"

using namespace dravolin;
using namespace dravolin::gui;
namespace fs = std::filesystem;

namespace {

constexpr int PATIENCE_MS = 5000;  // generous: catches a hang, measures nothing
const QString CLICKS_NOTE = QStringLiteral("clicks held back: pointer on this window");

// The window over fakes (nothing is pressed, no listener reads the desktop) and a store in a
// temporary folder holding the profiles given.
class Window {
  public:
    explicit Window(const std::vector<ProfileData>& profiles, QSize size = {750, 550},
                    const std::string& broken_file = {})
        : input(&humanizer, std::make_unique<FakeInjection>()),
          focus(std::make_unique<FakeWindowing>()),
          spammer(&humanizer, &input, &focus),
          manager(listeners.factory()),
          store(fs::path(directory.path().toStdString()) / "profiles") {
        for (const ProfileData& profile : profiles) store.save_profile(profile);
        if (!broken_file.empty()) std::ofstream(store.profiles_dir() / broken_file) << "{";
        session = std::make_unique<Session>(&spammer, &manager, &store);
        app = std::make_unique<SpammerApp>(*session);
        app->resize(size);
        // The pointer away from the window: no hover look in the pictures.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
        app->show();
        app->activateWindow();
        if (!QTest::qWaitForWindowActive(app.get())) qWarning("window did not become active");
    }

    LeftPanel& left() const { return *app->left_panel; }
    RightPanel& right() const { return *app->right_panel; }
    CompactHotkeysCard& card() const { return *app->left_panel->hotkeys_card(); }

    QTemporaryDir directory;
    Humanizer humanizer;
    InputHandler input;
    WindowFocusManager focus;
    Spammer spammer;
    FakeListeners listeners;
    HotkeyCaptureManager manager;
    ProfileStore store;
    std::unique_ptr<Session> session;
    std::unique_ptr<SpammerApp> app;
};

// Sorted first, a file that does not load: the window names it in the profiles notice.
const std::string BROKEN_FILE = "0 broken.json";

ProfileData profile(const std::string& name, std::vector<std::string> keys) {
    ProfileData data;
    data.name = name;
    data.keys = std::move(keys);
    return data;
}

// Whether the whole of `widget` is on the screen: inside every parent, none scrolled away.
bool wholly_shown(QWidget& widget) {
    return widget.isVisible() && widget.visibleRegion() == QRegion(widget.rect());
}

// The tip that hovering `widget` shows: its own, else the nearest of its parents' in the window.
QString shown_tip(const QWidget& widget) {
    for (const QWidget* w = &widget; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        if (!w->toolTip().isEmpty()) return w->toolTip();
    }
    return {};
}

QColor theme_qcolor(const char* key) {
    return QColor(QString::fromStdString(color(key)));
}

bool near(const QColor& a, const QColor& b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The controls a person meets, in reading order: the left column top down, slot by slot (key,
// then its switch), each tag then its "×", the quick actions and the folded speed section, then the
// right column. Stop is off while stopped, so Tab passes it.
std::vector<QWidget*> reading_order(Window& window) {
    CompactHotkeysCard& card = window.card();
    KeyConfigPanel& keys = *window.left().key_config_panel();
    QuickActionsPanel& quick = *window.left().quick_actions_panel();
    ProfilesPanel& profiles = *window.right().profiles_panel();
    std::vector<QWidget*> order = {
        card.key_button("toggle"),
        card.key_button("hold"),
        card.enabled_check_box("hold"),
        card.key_button("focus_hold"),
        card.enabled_check_box("focus_hold"),
        card.key_button("right_click_hold"),
        card.enabled_check_box("right_click_hold"),
        keys.key_entry(),
        keys.add_button(),
        keys.capture_button(),
    };
    for (QFrame* tag : keys.tags()) {
        order.push_back(tag);
        order.push_back(tag->findChild<QPushButton*>());
    }
    for (QWidget* control : std::vector<QWidget*>{
             quick.spacebar_checkbox(), quick.left_click_checkbox(), quick.right_click_checkbox(),
             window.left().speed_panel()->fold_button(), profiles.profile_dropdown(),
             profiles.save_button(), profiles.delete_button(), profiles.open_folder_button(),
             profiles.save_as_button(), window.right().target_windows_panel()->target_entry(),
             window.right().target_windows_panel()->pause_checkbox(),
             window.right().controls_panel()->start_button()}) {
        order.push_back(control);
    }
    return order;
}

QString name_of(const QWidget* widget) {
    if (widget == nullptr) return QStringLiteral("(none)");
    return widget->accessibleName().isEmpty()
               ? QString::fromLatin1(widget->metaObject()->className())
               : widget->accessibleName();
}

// One press of Tab (or Shift+Tab) where the keyboard focus is, as a person presses it.
QWidget* press_tab(bool back = false) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target, back ? Qt::Key_Backtab : Qt::Key_Tab,
                    back ? Qt::ShiftModifier : Qt::NoModifier);
    return QApplication::focusWidget();
}

// The slot's parts, centred on one line and 5 pixels apart, whatever the card's width.
void verify_slot_together(CompactHotkeysCard& card, const char* type) {
    QPushButton* button = card.key_button(type);
    QWidget* slot = button->parentWidget();
    const QRect key = button->geometry();
    QLabel* caption = slot->findChild<QLabel*>();
    QVERIFY(caption != nullptr);
    const QRect caption_box = caption->geometry();
    QVERIFY2(std::abs(caption_box.center().x() - key.center().x()) <= 1, type);
    QCOMPARE(key.top() - (caption_box.bottom() + 1), 5);
    if (QCheckBox* check_box = card.enabled_check_box(type)) {
        const QRect box = check_box->geometry();
        QVERIFY2(std::abs(box.center().x() - key.center().x()) <= 1, type);
        QCOMPARE(box.top() - (key.bottom() + 1), 5);
    }
}

}  // namespace

class AppWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // From the window's first state, where no control has the focus, Tab visits every control
    // once in reading order and comes round again; Shift+Tab goes the same way back. Each one
    // Tab reaches is scrolled into view, named, explained and drawn with a focus mark, also in
    // the smallest window, where both columns scroll.
    void tab_reaches_every_control_in_reading_order_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest") << QSize(700, 450);
        QTest::newRow("large") << QSize(1600, 1000);
    }

    void tab_reaches_every_control_in_reading_order() {
        QFETCH(QSize, size);
        Window window({profile("Alpha", {"a", "space"}), profile("Beta", {"b"})}, size);
        QCOMPARE(QApplication::focusWidget(), window.app.get());
        const std::vector<QWidget*> expected = reading_order(window);
        std::vector<QImage> unfocused;
        for (QWidget* control : expected) unfocused.push_back(control->grab().toImage());

        for (std::size_t i = 0; i < expected.size(); ++i) {
            QWidget* control = press_tab();
            QVERIFY2(control == expected[i], qPrintable(QString("step %1: %2 instead of %3")
                                                            .arg(i)
                                                            .arg(name_of(control))
                                                            .arg(name_of(expected[i]))));
            QTRY_VERIFY2(wholly_shown(*control), qPrintable(name_of(control)));
            QVERIFY2(!control->accessibleName().isEmpty(), control->metaObject()->className());
            QVERIFY2(!shown_tip(*control).isEmpty(), qPrintable(name_of(control)));
            // The mark: the outline in the focus colour, or white where the control is gold.
            const QImage shown = control->grab().toImage();
            QVERIFY2(shown != unfocused[i], qPrintable(name_of(control)));
            const QColor edge = shown.pixelColor(1, shown.height() / 2);
            QVERIFY2(near(edge, theme_qcolor("border_focus")) ||
                         near(edge, theme_qcolor("text_primary")),
                     qPrintable(name_of(control) + " " + edge.name()));
        }
        QCOMPARE(press_tab(), expected.front());
        for (auto it = expected.rbegin(); it != expected.rend(); ++it) {
            QWidget* control = press_tab(true);
            QVERIFY2(control == *it, qPrintable(name_of(control) + " instead of " + name_of(*it)));
            QTRY_VERIFY2(wholly_shown(*control), qPrintable(name_of(control)));
        }
    }

    // Keys work the controls Tab reaches; a capture started from the keyboard takes the focus
    // off its slot, so the next key is captured and clicks nothing.
    void keys_work_the_focused_controls() {
        Window window({profile("Alpha", {"a"})});
        QCheckBox* spacebar = window.left().quick_actions_panel()->spacebar_checkbox();
        while (QApplication::focusWidget() != spacebar) QVERIFY(press_tab() != nullptr);
        QTest::keyClick(spacebar, Qt::Key_Space);
        QVERIFY(spacebar->isChecked());
        QVERIFY(std::get<0>(window.left().get_quick_actions()));

        QPushButton* hold = window.card().key_button("hold");
        while (QApplication::focusWidget() != hold) QVERIFY(press_tab(true) != nullptr);
        QTest::keyClick(hold, Qt::Key_Space);
        QCOMPARE(hold->text(), QString("..."));
        QCOMPARE(QApplication::focusWidget(), window.app.get());
        QTest::keyClick(window.app.get(), Qt::Key_Space);
        QCOMPARE(hold->text(), QString("..."));
        QTest::keyClick(window.app.get(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), window.card().key_button("toggle"));
    }

    // Return and Enter work the focused button or check box as Space does; an entry and a
    // dialog keep their own Return (the key entry adds its key, the prompt takes its name).
    void return_works_the_focused_control_as_space_does() {
        Window window({profile("Alpha", {"a"})});
        QCheckBox* spacebar = window.left().quick_actions_panel()->spacebar_checkbox();
        while (QApplication::focusWidget() != spacebar) QVERIFY(press_tab() != nullptr);
        QTest::keyClick(spacebar, Qt::Key_Return);
        QVERIFY(spacebar->isChecked());
        QTest::keyClick(spacebar, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(!spacebar->isChecked());
        QTest::keyClick(spacebar, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!spacebar->isChecked());

        KeyConfigPanel& keys = *window.left().key_config_panel();
        while (QApplication::focusWidget() != keys.key_entry()) QVERIFY(press_tab(true) != nullptr);
        QTest::keyClicks(keys.key_entry(), "q");
        QTest::keyClick(keys.key_entry(), Qt::Key_Return);
        QCOMPARE(keys.get_keys().size(), std::size_t{2});

        QPushButton* save_as = window.right().profiles_panel()->save_as_button();
        while (QApplication::focusWidget() != save_as) QVERIFY(press_tab() != nullptr);
        // The added key is an unsaved change: Return answers its question with the default
        // (Save); the name is typed once that box's own loop has ended and the prompt's begun.
        QTimer::singleShot(0, [] {
            if (!QTest::qWaitFor(
                    [] {
                        return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) !=
                               nullptr;
                    },
                    PATIENCE_MS))
                return;
            QTimer::singleShot(0, [] {
                if (!QTest::qWaitFor(
                        [] {
                            QWidget* modal = QApplication::activeModalWidget();
                            return modal != nullptr && modal->findChild<QLineEdit*>() != nullptr;
                        },
                        PATIENCE_MS))
                    return;
                auto* entry = QApplication::activeModalWidget()->findChild<QLineEdit*>();
                QTest::keyClicks(entry, "Beta");
                QTest::keyClick(entry, Qt::Key_Return);
            });
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
        });
        QTest::keyClick(save_as, Qt::Key_Return);
        QVERIFY(window.store.profile_exists("Beta"));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // Start, Stop and the whole status line stay in view, and the status line no wider than the
    // column, at every size the window allows: with the longest running note and with the
    // profiles notice shown too.
    void start_stop_and_status_stay_in_view_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("notice");
        for (QSize size : {QSize(700, 450), QSize(750, 550), QSize(1920, 1050)}) {
            const QString name = QString("%1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(name)) << size << false;
            QTest::newRow(qPrintable(name + ", notice")) << size << true;
        }
    }

    void start_stop_and_status_stay_in_view() {
        QFETCH(QSize, size);
        QFETCH(bool, notice);
        Window window({profile("Alpha", {"a"})}, size, notice ? BROKEN_FILE : "");
        QCOMPARE(!window.right().profiles_panel()->notice().empty(), notice);
        ControlsPanel& controls = *window.right().controls_panel();
        const int column_width = window.right().width();
        for (const QString& note : {QString(), CLICKS_NOTE}) {
            window.right().set_running(note.toStdString());
            QApplication::processEvents();
            QLabel& status = *controls.status_label();
            for (QWidget* shown :
                 {static_cast<QWidget*>(controls.start_button()),
                  static_cast<QWidget*>(controls.stop_button()), static_cast<QWidget*>(&status)}) {
                QTRY_VERIFY2(wholly_shown(*shown), qPrintable(name_of(shown) + " " + note));
            }
            QVERIFY2(status.fontMetrics().horizontalAdvance(status.text()) <= status.width(),
                     qPrintable(status.text()));
            QCOMPARE(window.right().width(), column_width);
        }
    }

    // At the default size the right column shows all it holds without scrolling, the profiles
    // notice included.
    void the_right_column_fits_at_the_default_size_data() {
        QTest::addColumn<bool>("notice");
        QTest::newRow("plain") << false;
        QTest::newRow("notice") << true;
    }

    void the_right_column_fits_at_the_default_size() {
        QFETCH(bool, notice);
        Window window({profile("Alpha", {"a"})}, {750, 550}, notice ? BROKEN_FILE : "");
        QTRY_VERIFY(window.right().profiles_panel()->notice_label()->isVisible() == notice);
        QCOMPARE(window.right().scroll_area()->verticalScrollBar()->maximum(), 0);
    }

    // Each slot's caption, key and switch stay centred on one line, 5 pixels apart, in the
    // smallest window and in a maximised one.
    void hotkey_slots_keep_their_parts_together_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest") << QSize(700, 450);
        QTest::newRow("default") << QSize(750, 550);
        QTest::newRow("maximised") << QSize(1920, 1050);
    }

    void hotkey_slots_keep_their_parts_together() {
        QFETCH(QSize, size);
        Window window({profile("Alpha", {"a"})}, size);
        for (const char* type : {"toggle", "hold", "focus_hold", "right_click_hold"}) {
            verify_slot_together(window.card(), type);
        }
    }

    // A tool tip is a window of its own; it still shows the theme's colours and face, not the
    // system's black on white.
    void a_tool_tip_shows_the_theme_colours() {
#ifdef Q_OS_WIN
        QSKIP("under Wine a pointer moved by the test wakes no tool tip");
#endif
        Window window({profile("Alpha", {"a"})});
        QCheckBox* hold = window.card().enabled_check_box("hold");
        panel_test::hover(*hold);
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), PATIENCE_MS);
        QCOMPARE(QToolTip::text(), QString("Turns the Hold hotkey on or off."));
        QWidget* tip = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->inherits("QTipLabel") && top->isVisible()) tip = top;
        }
        QVERIFY(tip != nullptr);
        // In the window's face, not the system's tool tip font.
        QCOMPARE(tip->font().family(), resolved_font_family());
        const QImage shown = tip->grab().toImage();
        QVERIFY(near(shown.pixelColor(shown.width() / 2, 2), theme_qcolor("bg_panel"), 4));
        QVERIFY(panel_test::shows_color(*tip, tip->rect(), theme_qcolor("text_primary"), 24));
        QVERIFY(!panel_test::shows_color(*tip, tip->rect(), QColor(Qt::black), 4));
    }

    // The empty target entry says what empty means, with an example title beside it.
    void the_empty_target_entry_explains_itself() {
        Window window({profile("Alpha", {"a"})});
        QLineEdit& entry = *window.right().target_windows_panel()->target_entry();
        QCOMPARE(entry.text(), QString());
        QCOMPARE(entry.placeholderText(), QString("Every window, or e.g. Diablo IV"));
        QVERIFY2(entry.toolTip().contains("Empty means every window"), qPrintable(entry.toolTip()));
    }

#ifndef _WIN32
    // Profile names in Chinese, Japanese and Korean are drawn with glyphs of a fallback face,
    // not as the empty boxes of a face without them.
    void cjk_profile_names_are_drawn_with_real_glyphs() {
        const std::vector<std::string> names = {"日本語プロファイル", "한국어 프로필", "中文配置"};
        std::vector<ProfileData> profiles;
        for (const std::string& name : names) profiles.push_back(profile(name, {"a"}));
        Window window(profiles);
        QComboBox& dropdown = *window.right().profiles_panel()->profile_dropdown();
        for (const std::string& name : names) {
            const QString text = QString::fromStdString(name);
            QVERIFY2(dropdown.findText(text) >= 0, qPrintable(text));
            QTextLayout layout(text, dropdown.font());
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            int glyphs = 0;
            for (const QGlyphRun& run : layout.glyphRuns()) {
                for (quint32 index : run.glyphIndexes()) {
                    QVERIFY2(index != 0, qPrintable(text + " in " + run.rawFont().familyName()));
                    ++glyphs;
                }
            }
            QVERIFY(glyphs > 0);
        }
    }
#endif
};

QTEST_MAIN(AppWindowTest)
#include "app_window_test.moc"
