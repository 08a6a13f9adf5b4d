/*
 * Creates a line edit in parent whose validator, owned by the edit, accepts only text that matches
 * the anchored form of mask.
 */
#include "MaskedEdit.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "EditMasks.h"

QLineEdit* MaskedEdit(QWidget* parent, const QString& name, const QString& mask,
                      const QString& accessibleName) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(accessibleName);
    edit->setValidator(new QRegularExpressionValidator(AnchoredMask(mask), edit));
    return edit;
}
