#pragma once
// The window's handlers by the names the installers' documentation gives them ("Button1Click",
// "Zapis_okt", "LarsOkltalny1Click", ...), each with the operation it runs. The controls are
// connected straight to the operations; this table is where a name is looked up, by the tests
// and by anyone who reads the documentation beside the code.
//
// The window's own handlers are listed here. A system's handlers are named after the controls
// of its own table (src/systems/<system>): its menu item's handler, each of its four buttons'
// name followed by "Click", and "Zapis_" / "Odczyt_" followed by the extension of its files.

#include <QString>
#include <vector>

namespace nx410 {

enum class Operation {
    // Start-up and close.
    Create,
    Close,
    // A system's menu choice and its panel's buttons; the writer and reader of its file.
    SelectSystem,
    ProgramSystem,
    CancelSystem,
    LoadSettingsFile,
    SaveSettingsFile,
    WriteSettings,
    ReadSettings,
    // The working-frequency panel.
    ShowWorkingFrequency,
    SetWorkingFrequency,
    CloseWorkingFrequency,
    // The frequency and operator-PIN panel.
    ShowFactory,
    LeaveFrequencyField,
    ProgramFactory,
    CloseFactory,
    // The port panel and the information message.
    ShowPorts,
    ChoosePort,
    ClosePorts,
    ShowInformation,
};

struct NamedHandler {
    QString name;
    Operation operation;
    // The system's index in allSystems(), or the field of the factory panel; -1 for none.
    int argument = -1;
};

// Every named handler: the window's own, then each system's in registry order.
const std::vector<NamedHandler>& namedHandlers();
// The handler of that name, or null.
const NamedHandler* findHandler(QStringView name);

} // namespace nx410
