#pragma once
// The action layer on a scripted link, as the action tests drive it: a transmitter (by default
// one with a manufacturer code for its version) whose operator PIN the PIN dialog gives, the program's settings
// knowing both and the factory switch, a journal of its own, and the user's settings kept in the
// bench's folder (never the tester's own).

#include "actions/actions.h"
#include "settings/program_settings.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/sim_process.h"
#include "support/virtual_clock.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>

namespace nx410::testing {

struct ActionsBench {
    static constexpr const char* kOperatorPin = "7391";
    static constexpr const char* kCode = "QWER";
    static inline const QString kSwitch = QStringLiteral("+TESTX");

    // The transmitter every bench starts with.
    static sim::Config transmitter()
    {
        sim::Config config;
        config.operatorPin = kOperatorPin;
        config.manufacturerCodes["D4"] = kCode;
        return config;
    }

    QTemporaryDir dir;
    VirtualClock clock;
    ScriptedLink link{clock};
    ScriptedInteraction ui;
    ProgramSettings settings;
    std::unique_ptr<InstallerActions> actions;
    QString journalPath = dir.filePath(QStringLiteral("journal.csv"));

    explicit ActionsBench(const sim::Config& config = transmitter())
    {
        ensureCoreApplication();
        savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        link.attach(config);
        ui.setDefaultPin(QString::fromLatin1(config.operatorPin)); // the PIN dialog gives the right one
        settings.setFactorySwitch(kSwitch);
        settings.setManufacturerCode(QStringLiteral("D4"), QString::fromLatin1(kCode));
        remake();
        link.open();
    }
    ~ActionsBench()
    {
        actions.reset();
        if (savedConfigHome_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfigHome_);
    }
    ActionsBench(const ActionsBench&) = delete;
    ActionsBench& operator=(const ActionsBench&) = delete;

    // A fresh layer on the same link, settings and journal (a second start of the program).
    void remake()
    {
        actions.reset();
        actions = std::make_unique<InstallerActions>(link, clock, ui, settings, dir.path());
        actions->setJournalPath(journalPath);
    }

private:
    QByteArray savedConfigHome_;
};

} // namespace nx410::testing
