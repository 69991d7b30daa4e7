/*
 * Joins handler names to methods of TForm1 in one table, built on first use and unchanged
 * afterwards. Fixed rows for the window come first, then rows generated from each system's own
 * table. A caller finds a row by name or walks them all, takes the control's name from control(),
 * and runs the row on a window through operator().
 */
#include "app/handlers.h"

#include "app/main_window.h"
#include "frequency/factory_fields.h"
#include "systems/system.h"

namespace nx410 {

namespace {

// A row fills either run or runFor. The "Exit" rows put null in run and pass their field as the
// argument, so leaveFrequencyField serves all four.
const NamedHandler kWindowHandlers[] = {
    {QStringLiteral("FormCreate"), &TForm1::FormCreate},
    {QStringLiteral("FormClose"), &TForm1::FormClose},
    // Menu "Częstotliwość", "Opcje", "Informacje", "Dziennik".
    {QStringLiteral("Wybr1Click"), &TForm1::showWorkingFrequencyPanel},
    {QStringLiteral("Programowanie1Click"), &TForm1::showFactoryPanel},
    {QStringLiteral("Opcje2Click"), &TForm1::showPortPanel},
    {QStringLiteral("Informacje1Click"), &TForm1::showInformation},
    // Working frequency: "Ustaw", "Anuluj".
    {QStringLiteral("Button7Click"), &TForm1::setWorkingFrequency},
    {QStringLiteral("Button8Click"), &TForm1::closeWorkingFrequencyPanel},
    // Frequencies and operator PIN: range checks on leaving, "Programuj", "Anuluj".
    {QStringLiteral("FaExit"), nullptr, &TForm1::leaveFrequencyField, factory_fields::Fa},
    {QStringLiteral("FbExit"), nullptr, &TForm1::leaveFrequencyField, factory_fields::Fb},
    {QStringLiteral("FcExit"), nullptr, &TForm1::leaveFrequencyField, factory_fields::Fc},
    {QStringLiteral("FdExit"), nullptr, &TForm1::leaveFrequencyField, factory_fields::Fd},
    {QStringLiteral("Button25Click"), &TForm1::programFrequenciesAndPin},
    {QStringLiteral("Button26Click"), &TForm1::closeFactoryPanel},
    // Port choice: "Wybierz", "Anuluj".
    {QStringLiteral("Button13Click"), &TForm1::choosePort},
    {QStringLiteral("Button14Click"), &TForm1::closePortPanel},
};

std::vector<NamedHandler> buildTable()
{
    std::vector<NamedHandler> table(std::begin(kWindowHandlers), std::end(kWindowHandlers));
    const auto systems = allSystems();
    for (int i = 0; i < static_cast<int>(systems.size()); ++i) {
        // The index i is stored as the row's argument, so it must stay the system's position in
        // allSystems().
        const SystemSpec& sys = *systems[static_cast<std::size_t>(i)];
        // A control without a name in its table has no named handler either.
        const auto add = [&table, i](const char* name, const char* suffix, void (TForm1::*method)(int)) {
            if (name && *name)
                table.push_back({QString::fromUtf8(name) + QString::fromUtf8(suffix), nullptr, method, i});
        };
        // The menu handler's name is stored whole, hence the empty suffix; the buttons' names
        // still need "Click".
        add(sys.menuHandler, "", &TForm1::selectSystem);
        add(sys.program.name, "Click", &TForm1::programSystem);
        add(sys.cancel.name, "Click", &TForm1::cancelSystem);
        add(sys.load.name, "Click", &TForm1::loadSettingsFile);
        add(sys.save.name, "Click", &TForm1::saveSettingsFile);
        add("Zapis_", sys.id, &TForm1::writeSettings);
        add("Odczyt_", sys.id, &TForm1::readSettings);
    }
    return table;
}

} // namespace

// "Button7Click" loses its last five characters and gives "Button7"; "FormClose" and "FaExit" give
// an empty string.
QString NamedHandler::control() const { return name.endsWith(QLatin1String("Click")) ? name.chopped(5) : QString(); }

void NamedHandler::operator()(TForm1& window) const
{
    // runFor is tried first and gets the argument; a row with neither method does nothing.
    if (runFor)
        (window.*runFor)(argument);
    else if (run)
        (window.*run)();
}

const std::vector<NamedHandler>& namedHandlers()
{
    // The vector is never changed once built, so pointers from findHandler() stay valid while the
    // program runs.
    static const std::vector<NamedHandler> table = buildTable();
    return table;
}

const NamedHandler* findHandler(QStringView name)
{
    // The match is exact, letter case included. Should a name occur twice, the earlier row wins,
    // so the window's own rows go before a system's.
    for (const NamedHandler& h : namedHandlers())
        if (h.name == name)
            return &h;
    return nullptr;
}

} // namespace nx410
