#pragma once
// Shared by the store sources: a failure of a named operation says which operation failed.

#include <QString>

#include "ConfigDatabase.h"

namespace store {

// Runs work; a DatabaseError leaves it with the operation's purpose in front.
template <typename Work>
auto Purposed(const QString& purpose, Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const DatabaseError& e) {
        throw DatabaseError(purpose + QStringLiteral("（") + e.What + QStringLiteral("）"), e.DatabaseText,
                            e.Locked);
    }
}

}  // namespace store
