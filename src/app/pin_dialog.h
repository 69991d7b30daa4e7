#pragma once
// The PIN dialog "Podaj kod PIN": four characters of any kind, shown as password characters,
// starting as "XXXX". OK gives the field's text (unfilled positions as blanks), "Anuluj"
// cancels, the close box closes without an answer.

#include "link/interaction.h"
#include "systems/panel.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace nx410 {

class MaskEdit;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    void Button1Click();
    void Button2Click();

    // What the dialog ended with (Closed until a button was pressed).
    const PinAnswer& answer() const { return answer_; }
    MaskEdit* field() const { return maskEdit1_; }

private:
    Panel model_;
    PinAnswer answer_;
    MaskEdit* maskEdit1_;
};

// The new operator PIN of the factory panel typed a second time: the panel has one field for
// it, and a typing mistake there would lock the operator out of the transmitter. Its field
// takes what the panel's FPIN takes (four letters or digits), starts empty and shows password
// characters. OK gives the field's text, "Anuluj" cancels, the close box closes.
class NewPinAgainDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewPinAgainDialog(QWidget* parent = nullptr);

    void accepted();
    void cancelled();

    const PinAnswer& answer() const { return answer_; }
    MaskEdit* field() const { return field_; }

private:
    Panel model_;
    PinAnswer answer_;
    MaskEdit* field_;
};

} // namespace nx410
