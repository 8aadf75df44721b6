/*
 * Defines the interface's destructor out of line, giving its virtual table one home.
 */
#include "platform/kry/SupplierInterface.h"

namespace kryui::pixkit {

SupplierInterface::~SupplierInterface() = default;

}  // namespace kryui::pixkit
