// Credentials dialog "Usuário e Senha": edits the update-service user name and password
// of the current SIS_REGISTRO row. Both edits turn typed letters to upper case; the
// password edit shows "*" for each character. "OK" accepts whatever was typed;
// "Cancelar" (also Esc or the window's close button) rejects, and the caller then ends
// the program.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantiro::ui {

class TfrmUsuario : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUsuario(QWidget* Parent = nullptr);

    // Values as Windows-1252 bytes.
    void SetValues(const std::string& User, const std::string& Password);
    std::string User() const;
    std::string Password() const;

    QLineEdit* edtUsuario() const { return edtUsuario_; }
    QLineEdit* edtSenha() const { return edtSenha_; }
    QPushButton* btnOk() const { return btnOk_; }
    QPushButton* btnCancelar() const { return btnCancelar_; }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    QLineEdit* edtUsuario_;
    QLineEdit* edtSenha_;
    QPushButton* btnOk_;
    QPushButton* btnCancelar_;
};

}  // namespace vantiro::ui
