// The serial link's own reports about the device under it, on real device files: the details
// of the open-failure message, and why a port that opened never hears the transmitter.

#include "base/errors.h"
#include "link/messages.h"
#include "settings/program_settings.h"
#include "ports/serial_link.h"
#include "ports/serial_ports.h"
#include "link/session.h"
#include "support/pty.h"
#include "support/scripted_interaction.h"
#include "support/serial_devices.h"
#include "support/sim_process.h"
#include "support/virtual_clock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <sys/wait.h>
#include <unistd.h>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

using namespace nx410;
using nx410::testing::Pty;
using nx410::testing::ScriptedInteraction;
using nx410::testing::usbAdapter;
using nx410::testing::VirtualClock;

namespace {

TEST(SerialLinkDevices, OpenFailureDetailsListTheAdaptersPresentWhenAsked)
{
    nx410::testing::ensureCoreApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("ttyUSB9"));
    FixedSerialPorts ports({usbAdapter(QStringLiteral("/dev/ttyUSB0"), 0x0403, 0x6001, "FT232R USB UART"),
                            usbAdapter(QStringLiteral("/dev/ttyUSB1"), 0x067B, 0x2303, "USB-Serial Controller")});
    VirtualClock clock;

    for (const bool listed : {false, true}) {
        SerialLink link(missing, clock);
        if (listed)
            link.listAdaptersOnOpenFailure(ports, QStringLiteral("menu \"Opcje\""));
        try {
            link.open();
            ADD_FAILURE() << "opened a device that is not there";
        } catch (const SerialPortError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("Nie można otworzyc portu szeregowego: '%1'").arg(missing));
            const QStringList lines = e.detail().split('\n');
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_TRUE(lines[0].startsWith(missing + QStringLiteral(": "))) << lines[0].toStdString();
            EXPECT_EQ(lines[0], missing + QStringLiteral(": ") + portProblemReason(PortProblem::Missing));
            // Under the message: the reason and the fix, in plain words.
            EXPECT_TRUE(
                e.explanation().startsWith(QStringLiteral("Urządzenie %1: nie ma takiego urządzenia").arg(missing)))
                << e.explanation().toStdString();
            EXPECT_EQ(e.explanation().contains(QStringLiteral("menu \"Opcje\"")), listed)
                << e.explanation().toStdString();
            if (listed) {
                EXPECT_EQ(lines.mid(1),
                          (QStringList{
                              QString(),
                              QStringLiteral("Podłączone przejściówki USB:"),
                              QStringLiteral("  /dev/ttyUSB0 — FT232R USB UART, 0403:6001 "
                                             "[nie obsługuje 150 bodów]"),
                              QStringLiteral("  /dev/ttyUSB1 — USB-Serial Controller, 067b:2303"),
                              QStringLiteral("Przejściówkę wybierzesz w menu \"Opcje\"."),
                          }));
            } else {
                EXPECT_EQ(lines.size(), 1) << e.detail().toStdString();
            }
        }
        EXPECT_FALSE(link.isOpen());
    }
}

// A port that another program holds (its lock file, its exclusive open) is named so, not as
// a permission problem, and nothing else is said in English.
TEST(SerialLinkDevices, APortHeldByAnotherProgramIsNamedSo)
{
    nx410::testing::ensureCoreApplication();
    Pty pty;
    ASSERT_FALSE(pty.slave().isEmpty());
    QSerialPort holder(pty.slave());
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
    VirtualClock clock;
    SerialLink link(pty.slave(), clock);
    try {
        link.open();
        ADD_FAILURE() << "opened a port another program holds";
    } catch (const SerialPortError& e) {
        EXPECT_EQ(e.detail(), pty.slave() + QStringLiteral(": port jest zajęty przez inny program"));
        EXPECT_TRUE(e.explanation().startsWith(
            QStringLiteral("Urządzenie %1: port jest zajęty przez inny program.\nZamknij program").arg(pty.slave())))
            << e.explanation().toStdString();
        for (const char* english : {"Permission", "lock", "error"})
            EXPECT_FALSE(e.detail().contains(QLatin1String(english), Qt::CaseInsensitive)) << english;
    }
    EXPECT_FALSE(link.isOpen());
    holder.close();
    link.open(); // free again
    EXPECT_TRUE(link.isOpen());
}

// The devices given, counting how often they are listed.
class CountedPorts : public FixedSerialPorts {
public:
    using FixedSerialPorts::FixedSerialPorts;
    mutable int scans = 0;

protected:
    QList<SerialDevice> scan() const override
    {
        ++scans;
        return FixedSerialPorts::scan();
    }
};

// The port opens on an adapter whose chip cannot run 150 baud; the transmitter's silence is
// then reported with the reason and the kinds of adapter that work. On an adapter that runs
// the line, the message has no such details.
TEST(SerialLinkDevices, NoCommunicationOnASlowAdapterSaysWhy)
{
    nx410::testing::ensureCoreApplication();
    struct Case {
        quint16 vendor;
        quint16 product;
        bool explained;
    };
    const Case cases[] = {{0x0403, 0x6001, true}, {0x10C4, 0xEA60, true}, {0x067B, 0x2303, false}};
    for (const Case& c : cases) {
        Pty pty;
        ASSERT_FALSE(pty.slave().isEmpty());
        CountedPorts ports({usbAdapter(pty.slave(), c.vendor, c.product, "USB Serial")});
        VirtualClock clock;
        SerialLink link(pty.slave(), clock);
        link.listAdaptersOnOpenFailure(ports, {});
        link.open();
        ASSERT_TRUE(link.isOpen());
        // Opening lists no devices (a walk over every terminal device); asking why does.
        EXPECT_EQ(ports.scans, 0);
        EXPECT_EQ(!link.lineProblem().isEmpty(), c.explained) << link.lineProblem().toStdString();

        ScriptedInteraction ui;
        ProgramSettings settings;
        Session session(link, clock, ui, settings);
        EXPECT_EQ(session.Init(kPurposeParameters), Session::Opening::Abandoned);
        EXPECT_EQ(session.current().message, text::kNoCommunication);
        EXPECT_EQ(session.current().detail, link.lineProblem());
        if (c.explained) {
            EXPECT_TRUE(link.lineProblem().startsWith(pty.slave())) << link.lineProblem().toStdString();
            EXPECT_TRUE(link.lineProblem().contains(QStringLiteral("150 bodów")));
        }
        link.close();
        EXPECT_EQ(link.lineProblem(), QString());
    }
}

} // namespace

// A port another program holds open is named so, not reported as a permission problem with a
// hint to join the device's group.
TEST(SerialLinkDevices, AHeldPortIsNotCalledAPermissionProblem)
{
    nx410::testing::ensureCoreApplication();
    Pty pty;
    ASSERT_FALSE(pty.slave().isEmpty());
    VirtualClock clock;
    // The holder says on a pipe once it has the port, so this side never opens first and
    // leaves the holder to fail.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        SerialLink held(pty.slave(), clock);
        char opened = '1';
        try {
            held.open();
        } catch (...) {
            opened = '0';
        }
        if (::write(ready[1], &opened, 1) != 1 || opened != '1')
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char opened = 0;
    const ssize_t got = ::read(ready[0], &opened, 1);
    ::close(ready[0]);
    QString detail;
    if (got == 1 && opened == '1') {
        SerialLink link(pty.slave(), clock);
        try {
            link.open();
            link.close();
        } catch (const SerialPortError& e) {
            detail = e.detail();
        }
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ASSERT_EQ(got, 1);
    ASSERT_EQ(opened, '1') << "the holder could not open the port";
    ASSERT_FALSE(detail.isEmpty()) << "the second open succeeded";
    EXPECT_TRUE(detail.contains(portProblemReason(PortProblem::InUse))) << detail.toStdString();
    EXPECT_FALSE(detail.contains(QStringLiteral("grup"))) << detail.toStdString();
    EXPECT_EQ(openFailureLine({pty.slave(), PortProblem::InUse, {}}),
              pty.slave() + QStringLiteral(": ") + portProblemReason(PortProblem::InUse));
}
