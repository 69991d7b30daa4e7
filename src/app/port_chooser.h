#pragma once
// The device chooser of the port panel: the serial devices present, USB adapters first, each
// with its description and a mark when its chip cannot run the line; any path may be typed
// (a pseudo-terminal, an unusual device). A refresh button reads the list again. When the
// environment decides the device, the chooser only shows it, with a note saying why.

#include "ports/serial_ports.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QToolButton;

namespace nx410 {

// Where the window's user chooses an adapter, for the open-failure details.
inline const QString kWhereToChooseAdapter = QStringLiteral("menu „Opcje”");

class PortChooser : public QWidget {
    Q_OBJECT
public:
    explicit PortChooser(const SerialPortSource& ports, QWidget* parent = nullptr);

    // Reads the device list again; what is chosen or typed stays.
    void refresh();
    // Reads its devices from `ports` from now on (and at once).
    void setSource(const SerialPortSource& ports);

    // The device chosen or typed: a listed device's stable name where it has one.
    QString device() const;
    void setDevice(const QString& device);
    // The present device the choice names; null for a path not in the list.
    const SerialDevice* chosenDevice() const;

    // Read-only with `note` shown beneath; an empty note makes it editable again.
    void setLocked(const QString& note);
    bool isLocked() const { return locked_; }

    // The devices as last read.
    const QList<SerialDevice>& devices() const { return devices_; }
    // The warning now shown for an adapter that cannot run the line; empty when none.
    QString warning() const;
    // The line about the chosen device (description, maker, serial number, access).
    QString about() const;

signals:
    void deviceChanged(const QString& device);

private:
    void takeItem(int index);
    void updateInfo();

    const SerialPortSource* ports_;
    QList<SerialDevice> devices_;
    bool locked_ = false;
    bool filling_ = false;
    QComboBox* combo_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QLabel* about_ = nullptr;
    QLabel* warning_ = nullptr;
    QLabel* note_ = nullptr;
};

} // namespace nx410
