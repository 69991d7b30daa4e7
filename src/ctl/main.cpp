#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args[1] == QStringLiteral("--version")) {
        out << "nx410ctl " << NX410_VERSION << '\n';
        return 0;
    }
    out << "usage: nx410ctl --help | --version\n";
    return args.size() > 1 && args[1] == QStringLiteral("--help") ? 0 : 2;
}
