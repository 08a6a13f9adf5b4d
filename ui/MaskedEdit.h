#pragma once
// The editors' masked fields: a line edit that takes only the texts its mask accepts (the masks
// of EditMasks.h, the empty text included), the way every name, identifier, count and axis field
// of the editors is made.
//
// Threads: user-interface thread only.

class QLineEdit;
class QString;
class QWidget;

// A new edit in parent with name as its objectName and the name accessibility tools read.
QLineEdit* MaskedEdit(QWidget* parent, const QString& name, const QString& mask,
                      const QString& accessibleName);
