// The yardstick of app_startup: an empty Qt main window of the program's size, nothing else.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("bare QMainWindow");
    window.resize(750, 550);
    window.show();
    return QApplication::exec();
}
