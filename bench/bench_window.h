#pragma once
// What the benchmark's windowed programs share: the window as the program starts it, on the
// transmitter model (the tests' scripted link on a virtual clock) with settings of the
// benchmark's own and a data folder of its own, and the process's resident memory.

#include "app/main_window.h"
#include "frequency/factory_fields.h"
#include "settings/program_settings.h"
#include "support/scripted_interaction.h"
#include "support/scripted_link.h"
#include "support/virtual_clock.h"

#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

namespace nx410::bench {

// The manufacturer code and operator PIN the benchmark's transmitter model and settings share.
inline constexpr const char* kVersion = "D4";
inline constexpr const char* kManufacturerCode = "QWER";
inline constexpr const char* kOperatorPin = "1234";

// The transmitter model as every benchmark action meets it: it knows the code, the PIN is the
// one the PIN dialog is answered with; `fault` as the action wants it.
inline sim::Config transmitter(sim::Fault fault = sim::Fault::None)
{
    sim::Config config;
    config.manufacturerCodes[kVersion] = kManufacturerCode;
    config.operatorPin = kOperatorPin;
    config.fault = fault;
    return config;
}

// The window started with the factory switch given, its default operator PIN `defaultPin`
// (fixture values of the run only). `Ui` is the scripted interaction or one derived from it.
template <class Ui = testing::ScriptedInteraction>
struct BenchWindow {
    BenchWindow(const QString& factorySwitch, const QString& defaultPin)
        : settings(settingsWith(factorySwitch, defaultPin)),
          window(link, clock, ui, settings, dataDir.path(), {QStringLiteral("nx410-setup"), factorySwitch})
    {
        // The PIN dialog is answered with the model's PIN, and the factory panel's new PIN is
        // typed again as it stands.
        ui.setDefaultPin(QString::fromLatin1(kOperatorPin));
        ui.newPinAgainByDefault = [this] {
            return PinAnswer{PinAnswer::Kind::Ok, window.factoryModel().plainText(factory_fields::FPIN)};
        };
    }

    static ProgramSettings settingsWith(const QString& factorySwitch, const QString& defaultPin)
    {
        ProgramSettings s;
        s.setManufacturerCode(QString::fromLatin1(kVersion), QString::fromLatin1(kManufacturerCode));
        s.setFactorySwitch(factorySwitch);
        s.setDefaultOperatorPin(defaultPin);
        return s;
    }

    QTemporaryDir dataDir;
    ProgramSettings settings;
    testing::VirtualClock clock;
    testing::ScriptedLink link{clock};
    Ui ui;
    TForm1 window;
};

// Resident memory in KiB, after giving freed memory back to the system so that the figure
// follows what is alive rather than the allocator's caches.
inline long residentKiB()
{
    ::malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace nx410::bench
