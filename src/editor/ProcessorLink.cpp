/*
 * Adapts the processor to the link interface: getAccount copies three auth-info fields into
 * AccountLimits, and doHeartbeat forwards.
 */
#include "ProcessorLink.h"

#include "plugin/PluginProcessor.h"

namespace ond
{
AccountLimits ProcessorLink::getAccount() const
{
    const auto info = processor.getAuthInfo();
    return { info.instruments, info.sunoStem, info.maxRecordSec };
}

void ProcessorLink::doHeartbeat()
{
    processor.doHeartbeat();
}
} // namespace ond
