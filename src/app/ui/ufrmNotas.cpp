#include "app/ui/ufrmNotas.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/ui/AnsiText.h"
#include "app/WorkflowTexts.h"

namespace vantiro::ui {

namespace {

// The system's fixed font, asked as a fixed-pitch typewriter face. Where the
// machine's "monospace" resolves to a face Qt does not take as fixed pitch
// (Noto Sans Mono, once ImageMagick's fonts are in), the first family that
// really is: DejaVu Sans Mono (scripts/install-deps.sh brings it), then any.
QFont FixedPitchFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    if (QFontInfo(f).fixedPitch()) return f;
    QStringList candidates{QStringLiteral("DejaVu Sans Mono")};
    candidates += QFontDatabase::families();
    for (const QString& family : candidates) {
        if (!QFontDatabase::isFixedPitch(family)) continue;
        QFont c = f;
        c.setFamilies({family});
        if (QFontInfo(c).fixedPitch()) return c;
    }
    return f;
}

}  // namespace

TfrmNotas::TfrmNotas(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("frmNotas"));
    setWindowTitle(AnsiToQString(texts::NotasCaption));
    setModal(true);
    resize(649, 484);

    memNotas_ = new QPlainTextEdit(this);
    memNotas_->setObjectName(QStringLiteral("memNotas"));
    memNotas_->setReadOnly(true);
    memNotas_->setFont(FixedPitchFont());
    memNotas_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memNotas_->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memNotas_);
}

}  // namespace vantiro::ui
