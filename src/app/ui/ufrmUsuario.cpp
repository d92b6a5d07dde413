/*
 * Shows a modal dialog of fixed size with two text fields and an accept and a cancel button. Text
 * enters through SetValues and leaves through User and Password, converted from and to ANSI bytes
 * on the way, while one validator watches both fields as they are edited. The getters return what
 * the fields hold at that moment, whether the dialog was accepted or not, so the caller has to
 * check the dialog's result first.
 */
#include "app/ui/ufrmUsuario.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

#include "app/ui/AnsiText.h"
#include "app/WorkflowTexts.h"

namespace vantiro::ui {

namespace {

// SIS_REGISTRO.TX_USUARIO and TX_SENHA are 20 characters.
constexpr int FieldLength = 20;

// Turns what is typed to upper case and refuses characters the database's character
// set (WIN1252) cannot store.
class TUpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Answers only Invalid or Acceptable. Invalid makes the line edit drop the change and keep its
    // former text, so one unsuitable character in a paste refuses the whole paste. Empty text is
    // Acceptable.
    State validate(QString& Input, int& Pos) const override {
        const QString upper = Input.toUpper();
        // Keeping the length equal means Pos still fits the new text and FieldLength cannot be
        // exceeded: "straße" with 6 characters would become "STRASSE" with 7.
        if (upper.size() != Input.size()) return Invalid;  // e.g. a sharp s would grow
        for (QChar ch : upper)
            if (!IsAnsiChar(ch)) return Invalid;
        // Input is passed by reference, and the line edit takes over what is written here; this is
        // how the capitals reach the field.
        Input = upper;
        (void)Pos;
        return Acceptable;
    }
};

}  // namespace

TfrmUsuario::TfrmUsuario(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("frmUsuario"));
    setWindowTitle(AnsiToQString(texts::UsuarioCaption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto* explanation = new QLabel(AnsiToQString(texts::UsuarioExplanation), this);
    explanation->setObjectName(QStringLiteral("lblExplicacao"));
    QFont bold = explanation->font();
    bold.setBold(true);
    explanation->setFont(bold);
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);

    // One validator serves both fields because validate keeps no state. setValidator does not take
    // ownership, so the dialog is its parent and deletes it.
    auto* validator = new TUpperCaseValidator(this);
    auto* lblUsuario = new QLabel(AnsiToQString(texts::UsuarioUser), this);
    lblUsuario->setObjectName(QStringLiteral("lblUsuario"));
    edtUsuario_ = new QLineEdit(this);
    edtUsuario_->setObjectName(QStringLiteral("edtUsuario"));
    edtUsuario_->setMaxLength(FieldLength);
    edtUsuario_->setValidator(validator);
    lblUsuario->setBuddy(edtUsuario_);

    auto* lblSenha = new QLabel(AnsiToQString(texts::UsuarioPassword), this);
    lblSenha->setObjectName(QStringLiteral("lblSenha"));
    edtSenha_ = new QLineEdit(this);
    edtSenha_->setObjectName(QStringLiteral("edtSenha"));
    edtSenha_->setMaxLength(FieldLength);
    edtSenha_->setValidator(validator);
    edtSenha_->setEchoMode(QLineEdit::Password);
    edtSenha_->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // "*"
    lblSenha->setBuddy(edtSenha_);

    btnOk_ = new QPushButton(AnsiToQString(texts::UsuarioOk), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnOk_->setDefault(true);
    btnCancelar_ = new QPushButton(AnsiToQString(texts::UsuarioCancel), this);
    btnCancelar_->setObjectName(QStringLiteral("btnCancelar"));
    // Buttons in a QDialog are auto-default: without this, Enter would press Cancel while that
    // button has the focus.
    btnCancelar_->setAutoDefault(false);
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancelar_);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(explanation);
    layout->addSpacing(8);
    layout->addWidget(lblUsuario);
    layout->addWidget(edtUsuario_);
    layout->addWidget(lblSenha);
    layout->addWidget(edtSenha_);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    setFixedSize(340, 220);
    setTabOrder(edtUsuario_, edtSenha_);
    setTabOrder(edtSenha_, btnOk_);
    setTabOrder(btnOk_, btnCancelar_);
}

// Values longer than FieldLength are cut to 20 characters by the fields' maximum length.
void TfrmUsuario::SetValues(const std::string& User, const std::string& Password) {
    edtUsuario_->setText(AnsiToQString(User));
    edtSenha_->setText(AnsiToQString(Password));
}

std::string TfrmUsuario::User() const { return QStringToAnsi(edtUsuario_->text()); }
std::string TfrmUsuario::Password() const { return QStringToAnsi(edtSenha_->text()); }

void TfrmUsuario::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Set at every showing, so a dialog shown again starts in the user field and not where the
    // focus was left.
    edtUsuario_->setFocus(Qt::OtherFocusReason);
}

}  // namespace vantiro::ui
