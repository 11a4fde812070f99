/*
 * Relays a finished selection to the opener by emitting psubSelCallback with the stored caller
 * control id, which is empty if it was never set.
 */
#include "app/clsSelection.h"

namespace kl::app {

void clsSelection::psubSelMade(bool blnItemSelected, qint32 lngSelId,
                               const QString& strDisplayValue, const QString& strSelInfo) {
    emit psubSelCallback(m_callerControlId, blnItemSelected, lngSelId, strDisplayValue, strSelInfo);
}

} // namespace kl::app
