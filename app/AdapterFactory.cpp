/*
 * Builds the window's links and interface lists from the Qt adapter kinds' list. It makes the link
 * for a chosen kind and gathers the interfaces each listing kind offers right now.
 */
#include "AdapterFactory.h"

#include "CanBusKind.h"

const AdapterKindList& WindowAdapterKinds() {
    return QtAdapterKinds();
}

std::unique_ptr<CanLink> MakeAdapter(AdapterKind kind) {
    return WindowAdapterKinds().Make(kind);
}

std::vector<CanInterfaceEntry> ListCanInterfaces() {
    std::vector<CanInterfaceEntry> entries;
    for (const AdapterKindInfo& kind : WindowAdapterKinds().All()) {
        // A kind with no lister adds no entries.
        if (kind.ListInterfaces == nullptr) continue;
        for (const AdapterInterface& found : kind.ListInterfaces())
            entries.push_back(
                {QString::fromStdString(found.Name), QString::fromStdString(found.Description)});
    }
    return entries;
}
