#include "AdapterFactory.h"

#include "CanBusLink.h"
#include "RtCan.h"

std::unique_ptr<CanLink> MakeAdapter(AdapterKind kind) {
    switch (kind) {
        case AdapterKind::Package:
            return std::make_unique<RT_CAN>();
        case AdapterKind::CanBus:
            return std::make_unique<CanBusLink>();
        case AdapterKind::Slcan:
            break;
    }
    return nullptr;
}
