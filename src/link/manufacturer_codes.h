#pragma once
// Where the exchange finds the manufacturer code that answers a version reply. The program's
// settings hold the codes; the exchange only asks for one, so the link knows no settings file.

#include <QString>

namespace nx410 {

class ManufacturerCodes {
public:
    // The built-in manufacturer code for a version reply ("D2", "D3", "D4", "G1"); empty if none.
    virtual QString manufacturerCode(const QString& version) const = 0;

protected:
    ManufacturerCodes() = default;
    ManufacturerCodes(const ManufacturerCodes&) = default;
    ManufacturerCodes& operator=(const ManufacturerCodes&) = default;
    ~ManufacturerCodes() = default;
};

} // namespace nx410
