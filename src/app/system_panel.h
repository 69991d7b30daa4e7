#pragma once
// One transmission system's panel, built from its table: the group box with its labels,
// fields and the four buttons every system panel has. The window owns the Panel model and
// decides what the buttons do.

#include <QGroupBox>
#include <vector>

class QPushButton;

namespace nx410 {

class ExceptionHook;
class Panel;
struct SystemSpec;

class SystemPanel : public QGroupBox {
    Q_OBJECT
public:
    SystemPanel(const SystemSpec& sys, Panel& model, ExceptionHook& hook, QWidget* parent = nullptr);

    const SystemSpec& system() const { return system_; }
    Panel& model() { return model_; }
    // The widget of a field, by its index in the table.
    QWidget* fieldWidget(int field) const { return fields_[field]; }

    QPushButton* programButton() const { return program_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* loadButton() const { return load_; }
    QPushButton* saveButton() const { return save_; }

private:
    void setTabOrder();

    const SystemSpec& system_;
    Panel& model_;
    std::vector<QWidget*> fields_;
    QPushButton* program_;
    QPushButton* cancel_;
    QPushButton* load_;
    QPushButton* save_;
};

} // namespace nx410
