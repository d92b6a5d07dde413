#include "ufrmNotas.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "AnsiText.h"
#include "WorkflowTexts.h"

namespace vantiro::ui {

TfrmNotas::TfrmNotas(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("frmNotas"));
    setWindowTitle(AnsiToQString(texts::NotasCaption));
    setModal(true);
    resize(649, 484);

    memNotas_ = new QPlainTextEdit(this);
    memNotas_->setObjectName(QStringLiteral("memNotas"));
    memNotas_->setReadOnly(true);
    memNotas_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memNotas_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memNotas_->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memNotas_);
}

}  // namespace vantiro::ui
