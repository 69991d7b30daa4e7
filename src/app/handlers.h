#pragma once
// The window's handlers by the names the installers' documentation gives them ("Button1Click",
// "Zapis_okt", "LarsOkltalny1Click", ...), each with the window's method it runs and the system
// or field it acts on. This one table also makes the connections: a "...Click" handler is
// connected to the menu item or button of that name (without "Click") when the control is
// made. The tests and anyone who reads the documentation beside the code look names up here.
//
// The window's own handlers are listed here. A system's handlers are named after the controls
// of its own table (src/systems/<system>): its menu item's handler, each of its four buttons'
// name followed by "Click", and "Zapis_" / "Odczyt_" followed by the extension of its files.

#include <QString>
#include <vector>

namespace nx410 {

class TForm1;

struct NamedHandler {
    QString name;
    // The window's method: one of the two, as the handler acts on a system or field or not.
    void (TForm1::*run)() = nullptr;
    void (TForm1::*runFor)(int) = nullptr;
    // The system's index in allSystems(), or the field of the factory panel; -1 for none.
    int argument = -1;

    // The menu item's or button's objectName for a "...Click" handler; empty for the others.
    QString control() const;
    void operator()(TForm1& window) const;
};

// Every named handler: the window's own, then each system's in registry order.
const std::vector<NamedHandler>& namedHandlers();
// The handler of that name, or null.
const NamedHandler* findHandler(QStringView name);

} // namespace nx410
