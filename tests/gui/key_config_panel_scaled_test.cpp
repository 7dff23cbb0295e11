// The key list on a screen scaled to twice the size, as with a high-DPI setting: the input
// route's listeners report device pixels, which are no longer Qt's coordinates, and the press on
// the capture button must still be told apart from a press elsewhere.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QPushButton>
#include <QtTest>

#include "core/input/hotkey_capture_manager.hpp"
#include "core/platform/fake/fake_listeners.hpp"
#include "gui/components/key_config_panel.hpp"
#include "gui/theme/style_sheets.hpp"

using dravolin::FakeListeners;
using dravolin::MouseButton;
using dravolin::gui::KeyConfigPanel;
using Keys = std::vector<std::string>;

class KeyConfigPanelScaledTest : public QObject {
    Q_OBJECT

  private:
    FakeListeners listeners;
    dravolin::HotkeyCaptureManager route{listeners.factory()};

    void press_left_at(QPoint at) {
        std::thread([&] { listeners.click(MouseButton::left, true, at.x(), at.y()); }).join();
        QApplication::processEvents();
    }

  private slots:
    void a_press_is_placed_in_device_pixels() {
        QVERIFY(route.start());
        KeyConfigPanel panel(nullptr);
        panel.on_capture_start = dravolin::gui::capture_start_through(route);
        panel.on_capture_cancel = dravolin::gui::capture_cancel_through(route);
        dravolin::gui::apply_window_style(panel);
        panel.move(100, 100);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QPushButton* button = panel.capture_button();
        QCOMPARE(button->devicePixelRatioF(), 2.0);
        const QPoint logical = button->mapToGlobal(button->rect().center());
        const QPoint origin = button->screen()->geometry().topLeft();
        const QPoint device = origin + (logical - origin) * 2;

        QTest::mouseClick(button, Qt::LeftButton);
        press_left_at(device);  // the click on the button itself
        QVERIFY(panel.is_capturing());
        press_left_at(logical);  // where Qt places the button: elsewhere on the screen
        QVERIFY(!panel.is_capturing());
        // A left click elsewhere gives the capture up: nothing is listed.
        QCOMPARE(dravolin::listed_texts(panel.get_keys()), Keys{});
    }
};

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    KeyConfigPanelScaledTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "key_config_panel_scaled_test.moc"
