#pragma once
// The window under test: a TForm1 on a scripted link, a virtual clock and a scripted
// interaction, with its data folder in a fresh temporary directory.

#include "app/main_window.h"
#include "settings/config_file.h"
#include "settings/program_settings.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace nx410::testing {

// The factory switch of these tests (the real one lives in the program's settings).
inline const QString kTestSwitch = QStringLiteral("+QWERT");
inline const QString kTestDefaultPin = QStringLiteral("NX41");
inline const QString kPlainTitle = QStringLiteral("MARVEK - Program ustawienia nadajnika radiowego NX410");

// Runs the window's handler of that name, as its control would.
inline void run(TForm1& window, const char* handler)
{
    EXPECT_TRUE(window.handle(QString::fromLatin1(handler))) << "no handler " << handler;
}
inline void run(TForm1& window, const QString& handler)
{
    EXPECT_TRUE(window.handle(handler)) << "no handler " << handler.toStdString();
}

// The panels of the work area: every registered system's, then the working frequency's, the
// factory's and the port's.
QStringList panelNames();

// While it lives, the user's data folder (the journal's) is a folder of the test's own: an
// address one test gave never makes another test, or a later run, ask before programming it.
class OwnDataHome {
public:
    explicit OwnDataHome(const QTemporaryDir& dir) : saved_(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(dir.path()).filePath(QStringLiteral("data-home"))));
    }
    ~OwnDataHome()
    {
        if (saved_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", saved_);
    }
    OwnDataHome(const OwnDataHome&) = delete;
    OwnDataHome& operator=(const OwnDataHome&) = delete;

private:
    QByteArray saved_;
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Creates the window as the program starts it, with these command-line arguments.
    TForm1& start(QStringList arguments = {});

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QByteArray readFile(const QString& name) const;
    void writeFile(const QString& name, const QByteArray& bytes) const;

    template <class T>
    T* find(const QString& name) const
    {
        T* w = form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Makes the widgets of every panel (each is otherwise made when first shown).
    void makeAllPanels();
    // The panels not hidden, by objectName.
    QStringList shownPanels() const;

    QTemporaryDir dir;
    OwnDataHome dataHome{dir};
    VirtualClock clock;
    ScriptedLink link{clock};
    ScriptedInteraction ui;
    ProgramSettings settings;
    std::unique_ptr<TForm1> form;
};

// The process's application object (created once, before the first window).
void ensureApplication();

} // namespace nx410::testing
