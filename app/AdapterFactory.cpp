#include "AdapterFactory.h"

#include "CanBusInterfaces.h"
#include "CanBusLink.h"
#include "RtCan.h"
#include "SlcanLink.h"

std::unique_ptr<CanLink> MakeAdapter(AdapterKind kind) {
    switch (kind) {
        case AdapterKind::Package:
            return std::make_unique<RT_CAN>();
        case AdapterKind::Slcan:
            return std::make_unique<SlcanLink>();
        case AdapterKind::CanBus:
            return std::make_unique<CanBusLink>();
    }
    return nullptr;
}

std::vector<CanInterfaceEntry> ListCanInterfaces() {
    std::vector<CanInterfaceEntry> entries;
    for (const CanBusInterface& found : ListCanBusInterfaces())
        entries.push_back({QString::fromStdString(found.Text()), QString::fromStdString(found.Description)});
    return entries;
}
