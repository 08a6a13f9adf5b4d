/*
 * Asks which encoding a non-UTF-8 DBC file uses and previews the file's non-ASCII lines as decoded
 * by the current choice. SetFile loads a file's name and bytes, resets the choice to the first
 * entry and redraws the preview. After that, each change of choice redraws the preview again. The
 * owner reads FileName, Bytes and Encoding after the dialog finishes, and accept or reject comes
 * from the two buttons.
 */
#include "DbcEncodingDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string_view>

#include "DbcText.h"

namespace {
// Enough lines to tell the encodings apart without reading the whole file into the box.
constexpr int kPreviewLines = 8;
}  // namespace

DbcEncodingDialog::DbcEncodingDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DbcEncodingDialog"));
    setWindowTitle(QStringLiteral("DBC文件编码"));
    setAccessibleName(QStringLiteral("DBC文件编码"));
    auto* column = new QVBoxLayout(this);
    question_ = new QLabel(this);
    question_->setObjectName(QStringLiteral("DbcEncodingQuestion"));
    question_->setWordWrap(true);
    column->addWidget(question_);

    auto* form = new QFormLayout;
    choice_ = new QComboBox(this);
    choice_->setObjectName(QStringLiteral("DbcEncoding"));
    choice_->setAccessibleName(QStringLiteral("编码"));
    // The order matters: ShowPreview treats index 0 as GB18030, and Encoding() returns the current
    // item's text, so the two must stay in step.
    choice_->addItems({QStringLiteral("GB18030"), QStringLiteral("Windows-1252")});
    auto* choiceLabel = new QLabel(QStringLiteral("编码(&E):"), this);
    choiceLabel->setBuddy(choice_);
    form->addRow(choiceLabel, choice_);
    column->addLayout(form);

    auto* previewLabel = new QLabel(QStringLiteral("文件中的文字(&P):"), this);
    preview_ = new QPlainTextEdit(this);
    preview_->setObjectName(QStringLiteral("DbcEncodingPreview"));
    preview_->setAccessibleName(QStringLiteral("按所选编码显示的文件内容"));
    preview_->setReadOnly(true);
    preview_->setLineWrapMode(QPlainTextEdit::NoWrap);
    previewLabel->setBuddy(preview_);
    column->addWidget(previewLabel);
    column->addWidget(preview_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("导入"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("DbcEncodingImport"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("DbcEncodingCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    connect(choice_, &QComboBox::currentIndexChanged, this, &DbcEncodingDialog::ShowPreview);
    resize(520, 320);
}

void DbcEncodingDialog::SetFile(const QString& name, const QByteArray& bytes) {
    name_ = name;
    bytes_ = bytes;
    question_->setText(QStringLiteral("文件 %1 不是 UTF-8 文本，请选择它的编码：").arg(name));
    // With signals blocked, resetting the index cannot trigger a preview of its own. ShowPreview
    // then runs once explicitly, which is needed because no signal fires when the index was
    // already 0.
    const QSignalBlocker quiet(choice_);
    choice_->setCurrentIndex(0);
    ShowPreview();
}

QString DbcEncodingDialog::Encoding() const {
    return choice_->currentText();
}

void DbcEncodingDialog::ShowPreview() {
    const DbcTextEncoding encoding =
        choice_->currentIndex() == 0 ? DbcTextEncoding::Gb18030 : DbcTextEncoding::Windows1252;
    QStringList lines;
    const std::string_view all(bytes_.constData(), size_t(bytes_.size()));
    // Only lines holding a byte of 0x80 or above are previewed, up to 8 of them. Pure-ASCII lines
    // are skipped and not counted, and empty bytes leave the preview empty.
    size_t start = 0;
    // Only the lines with bytes beyond ASCII differ between the encodings.
    while (start < all.size() && lines.size() < kPreviewLines) {
        size_t end = all.find('\n', start);
        // The last line may lack a newline. It then ends at the end of the bytes, and start moves
        // past the size, which ends the loop.
        if (end == std::string_view::npos) end = all.size();
        const std::string_view line = all.substr(start, end - start);
        bool wide = false;
        for (char c : line)
            wide = wide || static_cast<unsigned char>(c) >= 0x80;
        // trimmed() also removes the carriage return of a CRLF line.
        if (wide) lines << QString::fromStdString(DbcToUtf8(line, encoding)).trimmed();
        start = end + 1;
    }
    preview_->setPlainText(lines.join(QLatin1Char('\n')));
}
