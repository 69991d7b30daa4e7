/*
 * Two modal dialogs each bind one masked field to a one-row table through their own Panel. A
 * button handler stores the PinAnswer first and then ends the dialog, so a caller reads answer()
 * once exec() has returned. The close box runs neither handler and leaves answer_ as it was
 * constructed.
 */
#include "app/pin_dialog.h"

#include "app/mask_edit.h"

#include <QLabel>
#include <QPushButton>

namespace nx410 {

namespace {

// The only row, so the dialog addresses it as field 0 in both the model and the table.
const FieldSpec kPinField[] = {
    {"MaskEdit1", FieldKind::Masked, "CCCC;1;_", "XXXX", nullptr, QRect(24, 40, 57, 21), nullptr, true, std::nullopt,
     true},
};

// As the factory panel's FPIN: four required letters or digits, never shown.
const FieldSpec kNewPinAgainField[] = {
    {"NewPinAgain", FieldKind::Masked, "AAAA;1;_", "", nullptr, QRect(24, 40, 57, 21), nullptr, true, std::nullopt,
     true},
};

} // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent), model_(kPinField, nullptr)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Podaj kod PIN"));
    // A small tool window: a title and a close box, nothing to resize.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(335, 108);
    setModal(true);

    auto* label1 = new QLabel(QStringLiteral("Wprowadź kod dostępu dla nadajnika NX410:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->move(24, 16);
    label1->adjustSize();

    // At y 40 and 21 high the field ends at 61, clear of the buttons at 72.
    maskEdit1_ = new MaskEdit(model_, 0, nullptr, this);
    maskEdit1_->setGeometry(kPinField[0].place);
    // OK and "Anuluj" take the focus from a field with one to three characters too.
    maskEdit1_->setMayLeaveIncomplete(true);

    auto* button1 = new QPushButton(QStringLiteral("OK"), this);
    button1->setObjectName(QStringLiteral("Button1"));
    button1->setGeometry(152, 72, 75, 25);
    button1->setDefault(true);
    auto* button2 = new QPushButton(QStringLiteral("Anuluj"), this);
    button2->setObjectName(QStringLiteral("Button2"));
    button2->setGeometry(240, 72, 75, 25);
    connect(button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(button2, &QPushButton::clicked, this, &TForm2::Button2Click);

    maskEdit1_->setFocus();
    // Typing replaces the four X at once.
    maskEdit1_->selectAll();
}

void TForm2::Button1Click()
{
    // Pressing OK on the untouched field therefore answers "XXXX"; left(4) caps the answer at four
    // characters.
    answer_ = {PinAnswer::Kind::Ok, model_.plainText(0).left(4)};
    accept();
}

NewPinAgainDialog::NewPinAgainDialog(QWidget* parent) : QDialog(parent), model_(kNewPinAgainField, nullptr)
{
    setObjectName(QStringLiteral("NewPinAgainDialog"));
    setWindowTitle(QStringLiteral("Powtórz nowy kod PIN"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(335, 108);
    setModal(true);

    auto* label = new QLabel(QStringLiteral("Wpisz ponownie nowy kod PIN (hasło dla operatora):"), this);
    label->setObjectName(QStringLiteral("NewPinAgainLabel"));
    label->move(24, 16);
    label->adjustSize();

    field_ = new MaskEdit(model_, 0, nullptr, this);
    field_->setGeometry(kNewPinAgainField[0].place);
    field_->setMayLeaveIncomplete(true);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("NewPinAgainOk"));
    ok->setGeometry(152, 72, 75, 25);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Anuluj"), this);
    cancel->setObjectName(QStringLiteral("NewPinAgainCancel"));
    cancel->setGeometry(240, 72, 75, 25);
    connect(ok, &QPushButton::clicked, this, &NewPinAgainDialog::accepted);
    connect(cancel, &QPushButton::clicked, this, &NewPinAgainDialog::cancelled);
    // There is nothing to select here, since this field starts empty.
    field_->setFocus();
}

// This hides the QDialog signal of the same name, so the connect above reaches this method.
// accept() emits QDialog's own signal and does not come back here.
void NewPinAgainDialog::accepted()
{
    // Unfilled positions read as blanks, so a short repeat never equals a PIN of four.
    answer_ = {PinAnswer::Kind::Ok, model_.plainText(0).left(4)};
    accept();
}

void NewPinAgainDialog::cancelled()
{
    answer_ = {PinAnswer::Kind::Cancel, QString()};
    reject();
}

// The close box also ends in reject(), so the dialog's result code is the same for both; only the
// Cancel kind in answer_ tells them apart.
void TForm2::Button2Click()
{
    answer_ = {PinAnswer::Kind::Cancel, QString()};
    reject();
}

} // namespace nx410
