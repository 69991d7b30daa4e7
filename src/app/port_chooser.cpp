/*
 * An editable combo box holds the choice as plain text, and device() turns that text into a device
 * name whenever it is needed. Picks and setDevice() write the text, and its change signal then
 * updates the labels and emits deviceChanged. While refresh() rebuilds the items, filling_ mutes
 * those handlers, so a new list is not mistaken for a choice. The labels are worked out from
 * devices_, the list as last read.
 */
#include "app/port_chooser.h"

#include "ports/adapters.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace nx410 {

namespace {

QLabel* wrappedLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    // Descriptions come from the devices, so any markup in them is shown as written.
    label->setTextFormat(Qt::PlainText);
    label->hide();
    return label;
}

// An empty text hides the label, so the layout keeps no room for it.
void showText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

} // namespace

// Only the address of `ports` is kept: the source must outlive the chooser or be replaced through
// setSource() first.
PortChooser::PortChooser(const SerialPortSource& ports, QWidget* parent) : QWidget(parent), ports_(&ports)
{
    setObjectName(QStringLiteral("PortChooser"));
    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("PortDevice"));
    combo_->setEditable(true);
    // Return on a typed path must not add an item, or the items would no longer match devices_.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(16);
    combo_->setToolTip(QStringLiteral("Wybierz urządzenie z listy albo wpisz jego ścieżkę"));
#ifdef Q_OS_WIN
    combo_->lineEdit()->setPlaceholderText(QStringLiteral("nazwa portu, np. COM7"));
#else
    combo_->lineEdit()->setPlaceholderText(QStringLiteral("ścieżka urządzenia, np. /dev/ttyUSB0"));
#endif

    refresh_ = new QToolButton(this);
    refresh_->setObjectName(QStringLiteral("PortRefresh"));
    refresh_->setText(QStringLiteral("Odśwież"));
    refresh_->setToolTip(QStringLiteral("Odśwież listę urządzeń szeregowych"));

    about_ = wrappedLabel("PortDeviceInfo", this);
    warning_ = wrappedLabel("PortWarning", this);
    warning_->setStyleSheet(QStringLiteral("color: #b00000;"));
    note_ = wrappedLabel("PortLockNote", this);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(combo_, 1);
    row->addWidget(refresh_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addLayout(row);
    column->addWidget(about_);
    column->addWidget(warning_);
    column->addWidget(note_);
    column->addStretch(1);

    connect(refresh_, &QToolButton::clicked, this, &PortChooser::refresh);
    // Picking an item, with the mouse or the arrow keys, puts the name it is stored by into
    // the field (the item's text also carries its description).
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Adding the first item to an empty combo box makes it current, which during a refresh
        // would overwrite the user's text.
        if (!filling_)
            takeItem(index);
    });
    // Picking the item that is already current changes no index, so only this signal brings its
    // name back after the user has typed over it.
    connect(combo_, &QComboBox::activated, this, [this](int index) { takeItem(index); });
    connect(combo_, &QComboBox::editTextChanged, this, [this] {
        if (!filling_) {
            updateInfo();
            emit deviceChanged(device());
        }
    });
    refresh();
}

void PortChooser::refresh()
{
    // Read this before the list changes: clear() empties both the text and the item data that
    // device() looks in.
    const QString kept = device();
    devices_ = ports_->devices();
    filling_ = true;
    combo_->clear();
    for (const SerialDevice& d : devices_) {
        combo_->addItem(deviceLabel(d), d.preferredName());
        combo_->setItemData(combo_->count() - 1,
                            d.stableName.isEmpty() ? d.path : d.stableName + QStringLiteral("\n= ") + d.path,
                            Qt::ToolTipRole);
    }
    // This also blanks the edit text, so the kept name has to be put back after it. With no item
    // current, picking the first one counts as a change again.
    combo_->setCurrentIndex(-1);
    combo_->setEditText(kept);
    filling_ = false;
    updateInfo();
}

void PortChooser::setSource(const SerialPortSource& ports)
{
    ports_ = &ports;
    refresh();
}

void PortChooser::takeItem(int index)
{
    // Clearing the selection reports index -1, which must leave the text alone.
    if (index < 0 || index >= combo_->count())
        return;
    const QString name = combo_->itemData(index).toString();
    if (combo_->currentText() != name)
        combo_->setEditText(name); // updates and signals through editTextChanged
    else
        updateInfo();
}

QString PortChooser::device() const
{
    QString text = combo_->currentText().trimmed();
    // The item's own text, should the field show it: the name it stands for.
    const int index = combo_->findText(text, Qt::MatchExactly);
    // A text equal to an item's label gives the name stored with that item. Anything else is taken
    // as typed, so " /dev/ttyS0 " gives "/dev/ttyS0" when no label matches.
    if (index >= 0 && !text.isEmpty())
        return combo_->itemData(index).toString();
    return text;
}

void PortChooser::setDevice(const QString& device)
{
    combo_->setEditText(device);
    // Setting the text it already has emits no signal, so the labels are updated here as well.
    updateInfo();
}

// The result is looked up in devices_, so don't keep it past the next refresh().
const SerialDevice* PortChooser::chosenDevice() const { return findDevice(devices_, device()); }

// This stops only the user: setDevice() and refresh() still work from code while locked.
void PortChooser::setLocked(const QString& note)
{
    locked_ = !note.isEmpty();
    combo_->setEnabled(!locked_);
    refresh_->setEnabled(!locked_);
    showText(note_, note);
}

QString PortChooser::warning() const { return warning_->text(); }

QString PortChooser::about() const { return about_->text(); }

void PortChooser::updateInfo()
{
    const QString name = device();
    const SerialDevice* d = chosenDevice();
    QString info;
    if (d) {
        QStringList parts;
        if (!d->description.isEmpty())
            parts << d->description;
        if (!d->manufacturer.isEmpty())
            parts << QStringLiteral("producent: %1").arg(d->manufacturer);
        if (!d->serialNumber.isEmpty())
            parts << QStringLiteral("nr seryjny: %1").arg(d->serialNumber);
        if (d->usb)
            parts << QStringLiteral("USB %1").arg(d->usbId());
        // The path is added only when the choice goes by another name. A device described as
        // "Serial", with serial number A1, no maker and no USB, then reads "Serial, nr seryjny:
        // A1, /dev/ttyS0".
        if (name != d->path)
            parts << d->path;
        info = parts.join(QStringLiteral(", "));
        if (!d->accessible) {
            info += QStringLiteral("\nBrak uprawnień do otwarcia tego urządzenia.");
            if (const QString group = deviceGroup(d->path); !group.isEmpty())
                info += QStringLiteral(" Dodaj użytkownika do grupy \"%1\" i zaloguj się ponownie.").arg(group);
        }
    } else if (devices_.isEmpty()) {
        info = QStringLiteral("Nie wykryto żadnego urządzenia szeregowego; można wpisać ścieżkę urządzenia.");
    } else if (!name.isEmpty()) {
        info = QStringLiteral("Tego urządzenia nie ma wśród wykrytych.");
    }
    // With devices present but no name entered, info is still empty and the label disappears.
    showText(about_, info);
    showText(warning_, d ? tooSlowWarning(*d) : QString());
}

} // namespace nx410
