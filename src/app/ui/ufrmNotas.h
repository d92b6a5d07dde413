// Notes window "Notas das Versões": a read-only, monospaced, multi-line text area with
// a vertical scroll bar. The program puts no text into it.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace vantiro::ui {

class TfrmNotas : public QDialog {
    Q_OBJECT
public:
    explicit TfrmNotas(QWidget* Parent = nullptr);
    QPlainTextEdit* memNotas() const { return memNotas_; }

private:
    QPlainTextEdit* memNotas_;
};

}  // namespace vantiro::ui
