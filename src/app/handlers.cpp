#include "app/handlers.h"

#include "app/factory_fields.h"
#include "systems/system.h"

namespace nx410 {

namespace {

struct WindowHandler {
    const char* name;
    Operation operation;
    int argument = -1;
};

const WindowHandler kWindowHandlers[] = {
    {"FormCreate", Operation::Create},
    {"FormClose", Operation::Close},
    // Menu "Częstotliwość", "Opcje", "Informacje".
    {"Wybr1Click", Operation::ShowWorkingFrequency},
    {"Programowanie1Click", Operation::ShowFactory},
    {"Opcje2Click", Operation::ShowPorts},
    {"Informacje1Click", Operation::ShowInformation},
    // Working frequency: "Ustaw", "Anuluj".
    {"Button7Click", Operation::SetWorkingFrequency},
    {"Button8Click", Operation::CloseWorkingFrequency},
    // Frequencies and operator PIN: range checks on leaving, "Programuj", "Anuluj".
    {"FaExit", Operation::LeaveFrequencyField, factory_fields::Fa},
    {"FbExit", Operation::LeaveFrequencyField, factory_fields::Fb},
    {"FcExit", Operation::LeaveFrequencyField, factory_fields::Fc},
    {"FdExit", Operation::LeaveFrequencyField, factory_fields::Fd},
    {"Button25Click", Operation::ProgramFactory},
    {"Button26Click", Operation::CloseFactory},
    // Port choice: "Wybierz", "Anuluj".
    {"Button13Click", Operation::ChoosePort},
    {"Button14Click", Operation::ClosePorts},
};

std::vector<NamedHandler> buildTable()
{
    std::vector<NamedHandler> table;
    for (const WindowHandler& h : kWindowHandlers)
        table.push_back({QString::fromUtf8(h.name), h.operation, h.argument});
    const auto systems = allSystems();
    for (int i = 0; i < static_cast<int>(systems.size()); ++i) {
        const SystemSpec& sys = *systems[static_cast<std::size_t>(i)];
        // A control without a name in its table has no named handler either.
        const auto add = [&table, i](const char* name, const char* suffix, Operation operation) {
            if (name && *name)
                table.push_back({QString::fromUtf8(name) + QString::fromUtf8(suffix), operation, i});
        };
        add(sys.menuHandler, "", Operation::SelectSystem);
        add(sys.program.name, "Click", Operation::ProgramSystem);
        add(sys.cancel.name, "Click", Operation::CancelSystem);
        add(sys.load.name, "Click", Operation::LoadSettingsFile);
        add(sys.save.name, "Click", Operation::SaveSettingsFile);
        const QString id = QString::fromUtf8(sys.id);
        table.push_back({QStringLiteral("Zapis_") + id, Operation::WriteSettings, i});
        table.push_back({QStringLiteral("Odczyt_") + id, Operation::ReadSettings, i});
    }
    return table;
}

} // namespace

const std::vector<NamedHandler>& namedHandlers()
{
    static const std::vector<NamedHandler> table = buildTable();
    return table;
}

const NamedHandler* findHandler(QStringView name)
{
    for (const NamedHandler& h : namedHandlers())
        if (h.name == name)
            return &h;
    return nullptr;
}

} // namespace nx410
