// For information in the start-up benchmark: the least a Qt widgets program does to show a
// main window. It draws no text, so it never starts the font system; the targets are set
// against the one-label window instead.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    return app.exec();
}
