/*
 * Opens the port on demand, turning a SerialPortError into a false result.
 */
#include "link/link.h"

#include "base/errors.h"

namespace nx410 {

bool Link::ensureOpen()
{
    if (isOpen())
        return true;
    try {
        open();
    } catch (const SerialPortError&) {
        return false;
    }
    return isOpen();
}

} // namespace nx410
