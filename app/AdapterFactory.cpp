#include "AdapterFactory.h"

#include "RtCan.h"

std::unique_ptr<CanLink> MakeAdapter(AdapterKind kind) {
    switch (kind) {
        case AdapterKind::Package:
            return std::make_unique<RT_CAN>();
        case AdapterKind::Slcan:
        case AdapterKind::CanBus:
            break;
    }
    return nullptr;
}

std::vector<CanInterfaceEntry> ListCanInterfaces() {
    return {};
}
