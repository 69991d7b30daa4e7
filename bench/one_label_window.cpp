// The yardstick of the start-up benchmark: a bare Qt main window that shows one label. Any
// real window draws text, so this one starts the font system as the program under test must;
// the program is compared with it, started and ended the same way.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Program ustawienia nadajnika NX410"), &window));
    window.show();
    return app.exec();
}
