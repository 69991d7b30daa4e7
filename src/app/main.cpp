#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("MARVEK - NX410"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("MARVEK - Program ustawienia nadajnika radiowego NX410"));
    window.show();
    return app.exec();
}
