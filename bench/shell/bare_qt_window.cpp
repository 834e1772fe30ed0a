// The reference of the first-window benchmark: a bare Qt window of the main window's size,
// shown and painted, then the line "shown" on standard output; it runs until it is stopped.
#include <QApplication>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(980, 703);
    window.show();
    window.repaint();
    std::puts("shown");
    std::fflush(stdout);
    return application.exec();
}
