// The key list's capture with the real X11 listeners, under Xvfb: keys and clicks come from
// xdotool, another program, like a user's; the program's own injected input must not count.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "core/engine/input_handler.hpp"
#include "core/input/hotkey_capture_manager.hpp"
#include "gui/components/key_config_panel.hpp"

using dravolin::gui::KeyConfigPanel;
using Keys = std::vector<std::string>;

namespace {

// Generous: only a lost event or a hang should reach it.
constexpr int TIMEOUT_MS = 5000;

void xdotool(const QString& arguments) {
    const QByteArray command = ("xdotool " + arguments).toUtf8();
    QVERIFY2(std::system(command.constData()) == 0, command.constData());
}

}  // namespace

class KeyCaptureX11Test : public QObject {
    Q_OBJECT

  private:
    // The platform's own listeners: no factory given.
    dravolin::HotkeyCaptureManager route;
    std::unique_ptr<KeyConfigPanel> panel;
    std::vector<Keys> reports;

    QPoint capture_button_center() const {
        QPushButton* button = panel->capture_button();
        return button->mapToGlobal(button->rect().center());
    }

    void start_capture() {
        QTest::mouseClick(panel->capture_button(), Qt::LeftButton);
        QVERIFY(panel->is_capturing());
    }

  private slots:
    void initTestCase() { QVERIFY(route.start()); }

    void init() {
        reports.clear();
        panel =
            std::make_unique<KeyConfigPanel>(nullptr, std::vector<dravolin::ListedKey>{},
                                             [this](std::vector<dravolin::ListedKey> keys) {
                                                 reports.push_back(dravolin::listed_texts(keys));
                                             });
        panel->on_capture_start = dravolin::gui::capture_start_through(route);
        panel->on_capture_cancel = dravolin::gui::capture_cancel_through(route);
        panel->setGeometry(100, 100, 360, panel->sizeHint().height());
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    }

    void cleanup() { panel.reset(); }

    void a_key_pressed_by_another_program_becomes_a_tag() {
        start_capture();
        xdotool("key F7");
        QTRY_COMPARE_WITH_TIMEOUT(dravolin::listed_texts(panel->get_keys()), Keys{"f7"},
                                  TIMEOUT_MS);
        QVERIFY(!panel->is_capturing());
        QCOMPARE(panel->tags().size(), std::size_t(1));
        QCOMPARE(panel->tags()[0]->findChild<QLabel*>()->text(), QStringLiteral("F7"));
        QCOMPARE(reports, std::vector<Keys>{Keys{"f7"}});
    }

    void input_this_program_injects_during_a_capture_is_not_captured() {
        start_capture();
        dravolin::InputHandler injector;  // the engine's way of pressing keys and buttons
        injector.press_key("f8", 0.01);
        injector.right_click(0.01);
        // Then another program's key: had the injected input been reported, it came first.
        xdotool("key F9");
        QTRY_COMPARE_WITH_TIMEOUT(dravolin::listed_texts(panel->get_keys()), Keys{"f9"},
                                  TIMEOUT_MS);
        QVERIFY(!panel->is_capturing());
    }

    void a_real_click_on_the_capture_button_only_ends_the_capture() {
        const QPoint button = capture_button_center();
        const QString click_button =
            QStringLiteral("mousemove %1 %2 click 1").arg(button.x()).arg(button.y());
        xdotool(click_button);
        QTRY_VERIFY_WITH_TIMEOUT(panel->is_capturing(), TIMEOUT_MS);
        xdotool(click_button);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->is_capturing(), TIMEOUT_MS);
        QTest::qWait(200);  // room for a wrongly posted add to arrive
        QVERIFY(dravolin::listed_texts(panel->get_keys()).empty());

        // A left click anywhere else gives the capture up: left clicks are the quick action's.
        xdotool(click_button);
        QTRY_VERIFY_WITH_TIMEOUT(panel->is_capturing(), TIMEOUT_MS);
        xdotool("mousemove 20 20 click 1");
        QTRY_VERIFY_WITH_TIMEOUT(!panel->is_capturing(), TIMEOUT_MS);
        QTest::qWait(200);
        QVERIFY(dravolin::listed_texts(panel->get_keys()).empty());
        // Another button there is captured.
        xdotool(click_button);
        QTRY_VERIFY_WITH_TIMEOUT(panel->is_capturing(), TIMEOUT_MS);
        xdotool("mousemove 20 20 click 8");
        QTRY_COMPARE_WITH_TIMEOUT(dravolin::listed_texts(panel->get_keys()), Keys{"mouse_4"},
                                  TIMEOUT_MS);
        QVERIFY(!panel->is_capturing());
    }
};

QTEST_MAIN(KeyCaptureX11Test)
#include "key_capture_x11_test.moc"
