#include "AdapterFactory.h"

#include "RtCan.h"
#include "SlcanLink.h"

std::unique_ptr<CanLink> MakeAdapter(AdapterKind kind) {
    switch (kind) {
        case AdapterKind::Package:
            return std::make_unique<RT_CAN>();
        case AdapterKind::Slcan:
            return std::make_unique<SlcanLink>();
        case AdapterKind::CanBus:
            break;
    }
    return nullptr;
}

std::vector<CanInterfaceEntry> ListCanInterfaces() {
    return {};
}
