// Saves a PNG of the whole screen.
//
// Usage: screen_grab.exe OUTPUT.png
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    // Qt takes argc by reference and removes the options it recognises, so this counts only what
    // is left for the program.
    if (argc != 2) {
        std::fputs("usage: screen_grab OUTPUT.png\n", stderr);
        return 2;
    }
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    // The null check comes first, so a failed grab is never saved.
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fputs("screen_grab: no picture saved\n", stderr);
        return 1;
    }
    return 0;
}
