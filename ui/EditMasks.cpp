#include "EditMasks.h"

#include <QHash>

QRegularExpression AnchoredMask(const QString& pattern) {
    // No UseUnicodePropertiesOption: \d stays 0-9.
    return QRegularExpression(QRegularExpression::anchoredPattern("(?:" + pattern + ")?"));
}

bool MaskAccepts(const QString& pattern, const QString& text) {
    if (text.isEmpty()) return true;
    // Masks are few and fixed; compiling each once keeps a bulk load cheap.
    static thread_local QHash<QString, QRegularExpression> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end()) it = compiled.insert(pattern, AnchoredMask(pattern));
    return it->match(text).hasMatch();
}
