// The yardsticks of app_startup: an empty Qt main window of the program's size, nothing else;
// with --text, the same window showing one line of text with a symbol, which costs what any
// window with text pays first: the font database, one face and the fallback face for symbols.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("bare QMainWindow");
    window.resize(750, 550);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        window.setCentralWidget(new QLabel(QString::fromUtf8("DRAVOLIN SPAMMER \u2328")));
    }
    window.show();
    return QApplication::exec();
}
