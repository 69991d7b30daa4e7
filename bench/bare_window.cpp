// The yardstick of the start-up benchmark: the least a Qt widgets program does to show a main
// window. The program under test is compared with it, started and ended the same way.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.show();
    return app.exec();
}
