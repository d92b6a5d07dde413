// The Qt windows of Update under the offscreen platform: the main window's controls,
// captions, menu and initial state; the credentials dialog; the about and notes
// windows; the engine's message-box and message hooks; one start against the real
// Firebird server through the dialog; and the check and download buttons against the
// real update and HTTP servers.
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QKeyEvent>

#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "app/ui/AnsiText.h"
#include "app/AppVerInfo.h"
#include "app/DeploymentSettings.h"
#include "app/IniFile.h"
#include "engine/model/dbcPlatform.h"
#include "fb_test_env.h"
#include "pe_builder.h"
#include "temp_folder.h"
#include "app/ui/ufrmAtualizacao.h"
#include "app/ui/ufrmNotas.h"
#include "app/ui/ufrmSplash.h"
#include "app/ui/ufrmUsuario.h"
#include "workflow_update_site.h"

namespace fs = std::filesystem;
using vantiro::TWorkflowButton;
using vantiro::ui::TfrmAtualizacao;
using vantiro::ui::TfrmNotas;
using vantiro::ui::TfrmSplash;
using vantiro::ui::TfrmUsuario;

namespace {

// Owns the one QApplication of the test program. Qt needs it to exist before any widget is built,
// so it is made before the first test and dropped after the last.
class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The platform is chosen while QApplication is constructed, so the variable is set first.
        // A value already in the environment is kept, which lets a person run the tests on a real
        // display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
        // Tests close windows one after another; a quit request would end the next
        // dialog's loop at once.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override { app_.reset(); }

private:
    // These are members rather than locals because QApplication keeps a reference to argc and uses
    // argv for its whole life. name_ stands before argv_, which points to it.
    int argc_ = 1;
    char name_[16] = "gui_app";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Registering in a namespace-scope initialiser runs before main, so no main of our own is needed
// here. GoogleTest takes ownership of the object; the variable exists just for that side effect.
[[maybe_unused]] ::testing::Environment* const QtEnv = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

using test_support::ReadBytes;
using test_support::WriteBytes;

// Runs Action on the next modal window once it is shown (polling; gives up after 5 s).
void WhenModal(std::function<void(QWidget*)> Action) {
    // Call this before the statement that opens the dialog: that statement blocks in the dialog's
    // own event loop, and it is there that the timer ticks.
    auto* timer = new QTimer;
    // Shared because the lambda outlives this function and std::function copies would otherwise
    // each count for themselves.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, Action] {
        QWidget* w = QApplication::activeModalWidget();
        // Only ticks without a window count: 500 ticks of 10 ms make the 5 seconds. On the last
        // one the timer is cleaned up and Action is not run, so a test that must know whether it
        // ran keeps its own flag.
        if (!w && ++*tries < 500) return;
        // Stopped before Action runs, since Action may process events and a further tick would run
        // it twice. The timer is deleted later because this code runs inside its own signal.
        timer->stop();
        timer->deleteLater();
        if (w) Action(w);
    });
    timer->start(10);
}

// Types Text into Widget one key at a time, as a keyboard would send it (QTest's own
// key clicks take ASCII only).
void TypeText(QWidget* Widget, const QString& Text) {
    for (QChar ch : Text) {
        // For ASCII the key code is the upper-case character, so 'a' gives 65, the code of
        // Qt::Key_A. Other characters get 0 and are carried by the event's text alone.
        const int key = ch.unicode() < 0x80 ? QChar(ch).toUpper().unicode() : 0;
        // The text keeps the case given by the caller, so any upper-casing seen in a test was done
        // by the field.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        // sendEvent delivers at once, so the field's text can be checked without running the event
        // loop.
        QApplication::sendEvent(Widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(Widget, &release);
    }
}

// Separators come back as "-", so one list comparison checks the order and the grouping of a menu.
QStringList ActionTexts(QMenu* Menu) {
    QStringList r;
    for (QAction* a : Menu->actions()) r << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return r;
}

// Gives each test a program folder of its own and, through Make, a main window working in it.
// Tests set AppDir, DbUser and DbPassword before Make, because the window receives them in its
// constructor.
class WorkflowGui : public ::testing::Test {
protected:
    // Ends in a slash because file names are appended to it directly.
    void SetUp() override { AppDir = dir_.string() + "/"; }
    // The window goes first: its callbacks hold this fixture, and its files lie in the temporary
    // folder.
    void TearDown() override { frm_.reset(); }
    vantiro::TDeploymentSettings Settings() {
        // Stands in for the process environment. Two variables can have a value, and an empty
        // string counts as not set; every other name is absent, so the machine's real settings
        // cannot reach a test.
        auto env = [this](const std::string& Name) -> std::optional<std::string> {
            if (Name == "VANTIRO_DB_USER" && !DbUser.empty()) return DbUser;
            if (Name == "VANTIRO_DB_PASSWORD" && !DbPassword.empty()) return DbPassword;
            return std::nullopt;
        };
        return vantiro::TDeploymentSettings::Load("", env);
    }
    TfrmAtualizacao& Make() {
        // A second call replaces the window, and references from an earlier call are then dead.
        frm_ = std::make_unique<TfrmAtualizacao>(AppDir, Settings());
        // The two ways of ending the program are just counted, so the test process goes on and a
        // test can tell which one was used.
        frm_->OnTerminateNow = [this] { ++TerminatedNow; };
        frm_->OnRequestTerminate = [this] { ++TerminateRequests; };
        return *frm_;
    }
    // Bytes are written as given: callers supply the CR LF line ends and Windows-1252 letters
    // themselves.
    void WriteIni(const std::string& Text) { WriteBytes(dir_ / "sistema.ini", Text); }

    test_support::TTempFolder folder_{"vantiro-gui"};
    // Built from folder_, which must therefore be declared above it.
    fs::path dir_ = folder_.Path();
    std::string AppDir, DbUser, DbPassword;
    int TerminatedNow = 0;
    int TerminateRequests = 0;
    std::unique_ptr<TfrmAtualizacao> frm_;
};

TEST_F(WorkflowGui, MainWindowControlsCaptionsAndInitialState) {
    // FormCreate is not called, so what is checked here comes from the constructor alone.
    TfrmAtualizacao& f = Make();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Update"));
    EXPECT_EQ(f.txtMensagem()->text(), QString::fromUtf8("Para iniciar clique no botão VERIFICAR ATUALIZAÇÕES."));
    EXPECT_TRUE(f.txtMensagem()->font().bold());
    EXPECT_EQ(f.Gauge()->value(), 0);
    EXPECT_EQ(f.Gauge()->orientation(), Qt::Horizontal);
    EXPECT_TRUE(f.Gauge()->styleSheet().contains(QStringLiteral("navy")));

    struct {
        QPushButton* Button;
        const char* Name;
        const char* Caption;
        bool Enabled;
    } buttons[] = {
        {f.btnVerificar(), "btnVerificar", "1 - Verificar Atualizações", true},
        {f.btnBaixar(), "btnBaixar", "2 - Baixar Arquivos", false},
        {f.btnAtualizar(), "btnAtualizar", "3 - Atualizar o Sistema", false},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.Button->objectName(), QString::fromLatin1(b.Name));
        EXPECT_EQ(b.Button->text(), QString::fromUtf8(b.Caption)) << b.Name;
        EXPECT_EQ(b.Button->isEnabled(), b.Enabled) << b.Name;
    }
    // The three buttons stand in a row, left to right.
    f.show();
    // Positions are compared once the window is on screen, after its layout has been applied.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_LT(f.btnVerificar()->x(), f.btnBaixar()->x());
    EXPECT_LT(f.btnBaixar()->x(), f.btnAtualizar()->x());
    EXPECT_EQ(f.btnVerificar()->y(), f.btnAtualizar()->y());
    EXPECT_LT(f.txtMensagem()->y(), f.Gauge()->y());
    EXPECT_LT(f.Gauge()->y(), f.btnVerificar()->y());

    EXPECT_EQ(f.statusBar(), f.stbStatus());
    EXPECT_TRUE(f.StatusPanel()->text().isEmpty());

    const QList<QAction*> menus = f.menuBar()->actions();
    // Must hold before going on, because the lines below index into the list.
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QString::fromUtf8("Opções"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("Ajuda"));
    EXPECT_EQ(
        ActionTexts(menus[0]->menu()),
        QStringList({QStringLiteral("Desativar o Backup do Banco de Dados"),
                     QString::fromUtf8("Liberar Sistema para Utilização"), QStringLiteral("-"),
                     QStringLiteral("Atualizar Banco de Dados com SQL"), QStringLiteral("-"), QStringLiteral("Sair")}));
    EXPECT_EQ(ActionTexts(menus[1]->menu()),
              QStringList({QString::fromUtf8("Notas das Versões"), QStringLiteral("-"), QStringLiteral("Sobre")}));
    EXPECT_TRUE(f.mnuDesativarBackup()->isCheckable());
    EXPECT_FALSE(f.mnuDesativarBackup()->isChecked());

    // Parts used by other steps exist and are never shown.
    EXPECT_FALSE(f.FileListBox()->isVisible());
    EXPECT_FALSE(f.memResultado()->isVisible());
    EXPECT_FALSE(f.memLog()->isVisible());

    // Fixed size; minimise box but no maximise box.
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    EXPECT_TRUE(f.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(f.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(WorkflowGui, MissingSistemaIniShowsTheBoxAndEndsTheProgram) {
    TfrmAtualizacao& f = Make();
    QString text, title;
    // Queued first, because FormCreate does not return until the message box is closed.
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // Inside a lambda ASSERT leaves the lambda and not the test; the checks after FormCreate
        // still run.
        ASSERT_NE(box, nullptr);
        text = box->text();
        title = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    f.FormCreate();
    EXPECT_EQ(text, QString::fromUtf8("Não foi encontrado o arquivo SISTEMA.INI.\n\nPor favor verifique o diretório "
                                      "do executável ou as propriedades do atalho."));
    EXPECT_EQ(title, QStringLiteral("Update"));
    EXPECT_TRUE(f.EndRequested());
    // The end is asked for through OnRequestTerminate; the immediate way, checked below, stays
    // unused.
    EXPECT_EQ(TerminateRequests, 1);
    // The text stops after "a " because without the ini file there is no database name to put
    // there.
    EXPECT_EQ(f.StatusPanel()->text(), QString::fromUtf8("Não foi possível conectar a "));
    EXPECT_EQ(TerminatedNow, 0);
}

TEST_F(WorkflowGui, FilesLeftInTheUpdateFolderEnableTheInstallButtonAndFillTheFileList) {
    // The active company 01 selects the entry Dir01. Its address names port 1 on this machine,
    // where no Firebird server is expected, so the start ends with the connection message checked
    // below.
    WriteIni("[Empresas]\r\nAtiva=01\r\n[Dados]\r\nDir01=127.0.0.1/1:/dados/x.fdb\r\n");
    fs::create_directories(dir_ / "update");
    // Written in the reverse of the expected order: Ajuda.chm is made last but must be listed
    // first.
    WriteBytes(dir_ / "update" / "Vantiro.exe", "x");
    WriteBytes(dir_ / "update" / "Ajuda.chm", "x");
    TfrmAtualizacao& f = Make();
    f.FormCreate();
    EXPECT_TRUE(f.btnAtualizar()->isEnabled());
    EXPECT_TRUE(f.btnVerificar()->isEnabled());
    EXPECT_FALSE(f.btnBaixar()->isEnabled());
    ASSERT_EQ(f.FileListBox()->count(), 2);
    EXPECT_EQ(f.FileListBox()->item(0)->text(), QStringLiteral("Ajuda.chm"));
    EXPECT_EQ(f.StatusPanel()->text(), QString::fromUtf8("Não foi possível conectar a 127.0.0.1/1:/dados/x.fdb"));
    // A failed connection, unlike a missing ini file, does not end the program.
    EXPECT_FALSE(f.EndRequested());
}

TEST_F(WorkflowGui, MenuCommandsReachTheWorkflow) {
    // The bytes E7 and E3 are "ç" and "ã" in Windows-1252, the encoding of the ini file's section
    // and key names.
    WriteIni("[Atualiza\xE7\xE3o]\r\nSitua\xE7\xE3o=S\r\n");
    TfrmAtualizacao& f = Make();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    f.mnuDesativarBackup()->trigger();
    EXPECT_TRUE(f.mnuDesativarBackup()->isChecked());
    // The menu's check mark and the workflow's flag are tested together after each click, so
    // neither can change without the other.
    EXPECT_TRUE(f.Workflow().BackupDisabled);
    f.mnuDesativarBackup()->trigger();
    EXPECT_FALSE(f.mnuDesativarBackup()->isChecked());
    EXPECT_FALSE(f.Workflow().BackupDisabled);

    f.mnuLiberarSistema()->trigger();
    // Compares the whole file: S became N, and the names with their accented bytes and the CR LF
    // line ends are untouched.
    EXPECT_EQ(ReadBytes(dir_ / "sistema.ini"), "[Atualiza\xE7\xE3o]\r\nSitua\xE7\xE3o=N\r\n");

    // "Atualizar Banco de Dados com SQL" asks for a script, proposing database.sql in
    // the program folder; cancelling the dialog runs nothing.
    std::vector<std::string> asked;
    // The handler receives the proposed name and answers false, which is how a cancelled file
    // dialog looks to the window.
    f.OnChooseScriptFile = [&asked](std::string& Name) {
        asked.push_back(Name);
        return false;
    };
    const QString before = f.txtMensagem()->text();
    f.mnuAtualizarBanco()->trigger();
    // Asserted, since the next line reads the first entry.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], AppDir + "database.sql");
    EXPECT_EQ(f.txtMensagem()->text(), before);
    // No probe host is configured: the check stops on its message line, its button off.
    QTest::mouseClick(f.btnVerificar(), Qt::LeftButton);
    EXPECT_EQ(f.txtMensagem()->text(),
              QString::fromUtf8("A conexão com o servidor na internet não pode ser realizada."));
    EXPECT_FALSE(f.btnVerificar()->isEnabled());

    // Set back to S because the earlier command left N; otherwise the last check would pass even
    // if "Sair" wrote nothing.
    WriteIni("[Atualiza\xE7\xE3o]\r\nSitua\xE7\xE3o=S\r\n");
    f.mnuSair()->trigger();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(ReadBytes(dir_ / "sistema.ini"), "[Atualiza\xE7\xE3o]\r\nSitua\xE7\xE3o=N\r\n");
}

TEST_F(WorkflowGui, CloseHandlerFailureIsShownAndTheWindowStillCloses) {
    // The folder does not exist, so the close handler cannot write sistema.ini in it. AppDir is
    // changed before Make, which hands it to the window.
    AppDir = (dir_ / "gone").string() + "/";
    TfrmAtualizacao& f = Make();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QString text;
    // The box opens during close(), so its answer has to be queued beforehand.
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    f.close();
    EXPECT_FALSE(f.isVisible());
    // The text of the box must name the file that could not be written.
    EXPECT_TRUE(text.contains(QStringLiteral("sistema.ini"))) << text.toStdString();
}

TEST_F(WorkflowGui, CredentialsDialogUpperCasesMasksAndFocusesTheUser) {
    TfrmUsuario d;
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Usuário e Senha"));
    auto* explanation = d.findChild<QLabel*>(QStringLiteral("lblExplicacao"));
    ASSERT_NE(explanation, nullptr);
    EXPECT_EQ(explanation->text(),
              QString::fromUtf8("Informe o USUÁRIO e SENHA para iniciar a instalação do Vantiro."));
    EXPECT_TRUE(explanation->font().bold());
    EXPECT_TRUE(explanation->alignment().testFlag(Qt::AlignHCenter));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblUsuario"))->text(), QString::fromUtf8("Usuário"));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("lblSenha"))->text(), QStringLiteral("Senha"));
    EXPECT_EQ(d.btnOk()->text(), QStringLiteral("OK"));
    EXPECT_EQ(d.btnCancelar()->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(d.minimumSize(), d.maximumSize());

    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // focusWidget() reports a widget of the active window, so the dialog is activated first; the
    // next line polls because activation may arrive a little later.
    QApplication::setActiveWindow(&d);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.edtUsuario()));

    // Typed in lower case with an accent, so the field has to raise "ã" to "Ã" as well as the
    // plain letters.
    TypeText(d.edtUsuario(), QString::fromUtf8("joão da silva"));
    EXPECT_EQ(d.edtUsuario()->text(), QString::fromUtf8("JOÃO DA SILVA"));
    // User() returns Windows-1252, one byte for each character: "Ã" is the single byte C3.
    EXPECT_EQ(d.User(), "JO\xC3O DA SILVA");
    TypeText(d.edtSenha(), QStringLiteral("abc123"));
    EXPECT_EQ(d.edtSenha()->text(), QStringLiteral("ABC123"));
    EXPECT_EQ(d.Password(), "ABC123");
    EXPECT_EQ(d.edtSenha()->echoMode(), QLineEdit::Password);
    // The style is asked with the field itself as argument, so a style set for this widget alone
    // is taken into account.
    EXPECT_EQ(d.edtSenha()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, d.edtSenha()), '*');
    EXPECT_EQ(d.edtUsuario()->echoMode(), QLineEdit::Normal);

    // The columns hold 20 Windows-1252 characters: longer input and other characters
    // are refused.
    d.edtSenha()->clear();
    // Of the 26 letters typed, the first 20 stay, A to T.
    TypeText(d.edtSenha(), QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(d.edtSenha()->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    d.edtUsuario()->clear();
    // "€" exists in Windows-1252 and stays; "ł" does not and is refused, while the "b" after it is
    // still accepted.
    TypeText(d.edtUsuario(), QString::fromUtf8("a€łb"));
    EXPECT_EQ(d.edtUsuario()->text(), QString::fromUtf8("A€B"));
    // The literal is split because B is a hexadecimal digit: written together, "\x80B" would be
    // read as one escape.
    EXPECT_EQ(d.User(),
              "A\x80"
              "B");
}

// "OK" accepts; "Cancelar", Esc and the close button reject.
TEST_F(WorkflowGui, CredentialsDialogButtons) {
    // Entry i of this array belongs to entry i of expected below, so the two must be changed
    // together.
    const std::function<void(TfrmUsuario&)> ways[] = {
        [](TfrmUsuario& d) { d.btnOk()->click(); },
        [](TfrmUsuario& d) { d.btnCancelar()->click(); },
        [](TfrmUsuario& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](TfrmUsuario& d) { d.close(); },
    };
    const int expected[] = {QDialog::Accepted, QDialog::Rejected, QDialog::Rejected, QDialog::Rejected};
    for (int i = 0; i < 4; ++i) {
        // A new dialog for each way, so that no result is left over from the one before.
        TfrmUsuario d;
        // Capturing d and i by reference works because the action runs inside exec(), while both
        // are still alive.
        WhenModal([&](QWidget*) { ways[i](d); });
        EXPECT_EQ(d.exec(), expected[i]) << i;
    }
}

TEST_F(WorkflowGui, WindowEditsCredentialsThroughTheDialog) {
    TfrmAtualizacao& f = Make();
    // EditCredentials both reads and writes this record: its values fill the dialog, and OK puts
    // the edited ones back.
    vantiro::TCustomerCredentials row{"ANTIGO", "VELHA"};
    QString shownUser;
    WhenModal([&](QWidget* w) {
        auto* d = qobject_cast<TfrmUsuario*>(w);
        ASSERT_NE(d, nullptr);
        shownUser = d->edtUsuario()->text();
        // Emptied first, since typing would otherwise add to the old name.
        d->edtUsuario()->clear();
        TypeText(d->edtUsuario(), QString::fromUtf8("josé"));
        d->btnOk()->click();
    });
    EXPECT_TRUE(f.EditCredentials(row));
    EXPECT_EQ(shownUser, QStringLiteral("ANTIGO"));
    EXPECT_EQ(row.User, "JOS\xC9");
    // The password field was not touched, so OK returns the value it was filled with.
    EXPECT_EQ(row.Password, "VELHA");

    WhenModal([&](QWidget* w) { qobject_cast<TfrmUsuario*>(w)->btnCancelar()->click(); });
    EXPECT_FALSE(f.EditCredentials(row));
    // Cancelling leaves the record as the first dialog set it.
    EXPECT_EQ(row.User, "JOS\xC9");
}

TEST_F(WorkflowGui, AboutWindowLayoutVersionLineAndClick) {
    // The version is passed in, so the expected label does not depend on the program running the
    // test.
    TfrmSplash s(nullptr, "2.80.8.0");
    EXPECT_TRUE(s.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(s.size(), QSize(500, 300));
    EXPECT_EQ(s.palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_FALSE(s.imgSplash()->pixmap().isNull());
    auto* title = s.findChild<QLabel*>(QStringLiteral("lblTitulo"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QString::fromUtf8("Atualização do Sistema"));
    EXPECT_TRUE(title->font().bold());
    EXPECT_TRUE(s.lblVersao()->text().isEmpty());  // set when shown
    EXPECT_EQ(s.Timer().interval(), 10000);
    // Building the window does not start the timer; the tests below cover starting it.
    EXPECT_FALSE(s.Timer().isActive());

    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    EXPECT_EQ(s.lblVersao()->text(), QString::fromUtf8("Versão 2.80.8.0"));
    // A click on the picture is enough to close the window.
    QTest::mouseClick(s.imgSplash(), Qt::LeftButton);
    EXPECT_FALSE(s.isVisible());
}

TEST_F(WorkflowGui, AboutWindowShowsTheVersionOfAPortugueseVersionResource) {
    // Builds a small executable with a version resource, so that reading the resource and showing
    // its version are tested together.
    petest::VersionResource spec;
    spec.Major = 2;
    spec.Minor = 80;
    spec.Release = 8;
    spec.Build = 0;
    // The two numbers of the translation, written in hexadecimal one after the other, form the
    // table name "041604E4" below; both places must agree for the table to be found.
    spec.Translations = {{0x0416, 0x04E4}};
    spec.Tables = {{u"041604E4", {{u"FileVersion", u"2.80.8.0"}, {u"CompanyName", u"Vantiro"}}}};
    const std::string exe = (dir_ / "Update.exe").string();
    petest::WriteFile(exe, petest::BuildPE(spec));
    // Asks for the same language number that the translation above declares.
    const vantiro::TAppVerInfo info(exe, 0x0416);
    TfrmSplash s(nullptr, info.FileVersion());
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    EXPECT_EQ(s.lblVersao()->text(), QString::fromUtf8("Versão 2.80.8.0"));
}

TEST_F(WorkflowGui, AboutWindowOfThisProgramClosesByItselfOnItsTimer) {
    // Built without a version, so the label must match what TAppVerInfo reads for the running
    // program.
    TfrmSplash s;
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    EXPECT_EQ(s.lblVersao()->text(),
              QString::fromUtf8("Versão ") + vantiro::ui::AnsiToQString(vantiro::TAppVerInfo().FileVersion()));
    // show() alone leaves the timer stopped, so a window shown this way stays open until
    // StartTimer is called.
    EXPECT_FALSE(s.Timer().isActive());
    // Shortened before the start, so the test waits about 30 ms instead of 10 seconds.
    s.Timer().setInterval(30);  // the first tick closes, whatever the interval
    s.StartTimer();
    QTRY_VERIFY_WITH_TIMEOUT(!s.isVisible(), 5000);
    EXPECT_FALSE(s.Timer().isActive());
}

TEST_F(WorkflowGui, SobreShowsTheAboutWindowModallyWithItsTimerRunning) {
    TfrmAtualizacao& f = Make();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Done twice, to show that the command works again after its window has been closed.
    for (int i = 0; i < 2; ++i) {
        bool sawSplash = false;
        int interval = 0;
        bool active = false;
        QWidget* parent = nullptr;
        WhenModal([&](QWidget* w) {
            // The values are copied out here, because the window may no longer exist when
            // trigger() returns.
            auto* s = qobject_cast<TfrmSplash*>(w);
            sawSplash = s != nullptr;
            // Some other modal window is closed, so that trigger() returns and the test fails on
            // sawSplash instead of hanging.
            if (!s) {
                w->close();
                return;
            }
            interval = s->Timer().interval();
            active = s->Timer().isActive();
            parent = s->parentWidget();
            QTest::mouseClick(s->imgSplash(), Qt::LeftButton);
        });
        f.mnuSobre()->trigger();  // returns when the window closed
        EXPECT_TRUE(sawSplash);
        EXPECT_EQ(interval, 10000);
        EXPECT_TRUE(active);
        EXPECT_EQ(parent, &f);
    }
    // The window has the main window as parent, so one that was not deleted after closing would
    // still be found here.
    EXPECT_TRUE(f.findChildren<TfrmSplash*>().isEmpty());
}

TEST_F(WorkflowGui, NotasShowsAnEmptyReadOnlyMonospacedWindow) {
    TfrmAtualizacao& f = Make();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Shows that the checks below really ran: WhenModal gives up without a failure when no window
    // appears.
    bool checked = false;
    WhenModal([&](QWidget* w) {
        auto* n = qobject_cast<TfrmNotas*>(w);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->windowTitle(), QString::fromUtf8("Notas das Versões"));
        EXPECT_EQ(n->size(), QSize(649, 484));
        EXPECT_EQ(n->parentWidget(), &f);
        EXPECT_TRUE(n->memNotas()->isReadOnly());
        EXPECT_TRUE(n->memNotas()->toPlainText().isEmpty());
        // QFontInfo describes the font actually used, which can differ from the one requested, so
        // this needs a fixed-pitch font on the machine.
        EXPECT_TRUE(QFontInfo(n->memNotas()->font()).fixedPitch());
        EXPECT_EQ(n->memNotas()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        checked = true;
        n->close();
    });
    f.mnuNotas()->trigger();
    EXPECT_TRUE(checked);
}

TEST_F(WorkflowGui, EngineBoxesAndMessageProcessingGoThroughTheWindow) {
    {
        TfrmAtualizacao& f = Make();
        QString text;
        WhenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        // An engine message no event took is a box; a handled one is not.
        dbc::TDiagnostic d;
        // The engine separates lines with a bare CR; the box must show a line feed in its place.
        d.Text = "TDBCConnectionFB(x): property Database not assigned.\rSecond line";
        d.Unhandled = true;
        // Returns after the box has been answered, so text is filled by the next line.
        f.Workflow().Diagnostics().Message(d);
        EXPECT_EQ(text, QStringLiteral("TDBCConnectionFB(x): property Database not assigned.\nSecond line"));
        text.clear();
        d.Unhandled = false;
        f.Workflow().Diagnostics().Message(d);
        EXPECT_TRUE(text.isEmpty());

        bool pumped = false;
        // A zero timer fires only when events are processed, so the flag proves that the Progress
        // call ran the event loop.
        QTimer::singleShot(0, [&] { pumped = true; });
        // The result true tells the engine to go on.
        EXPECT_TRUE(f.Workflow().Diagnostics().Progress(nullptr, 1, 2));
        EXPECT_TRUE(pumped);

        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        // The engine's function reaches Qt through the hook the window has installed.
        dbc::ProcessPendingMessages();
        EXPECT_TRUE(ran);

        f.SetMessage("Atualizando Vantiro.exe...");
        EXPECT_EQ(f.txtMensagem()->text(), QStringLiteral("Atualizando Vantiro.exe..."));
        // The first number is the end of the scale, the second the position on it.
        f.SetGauge(15000, 42);
        EXPECT_EQ(f.Gauge()->maximum(), 15000);
        EXPECT_EQ(f.Gauge()->value(), 42);
    }
    // Destroying the window must take its hook out again, which the rest of the test checks.
    frm_.reset();
    // With the window gone the previous hook is back.
    bool seen = false;
    // Returns the hook that was in place; it is empty here because the window restored the state
    // from before it.
    auto previous = dbc::SetProcessMessagesHook([&] { seen = true; });
    EXPECT_FALSE(previous);
    dbc::ProcessPendingMessages();
    EXPECT_TRUE(seen);
    // Taken out before the test ends, since the hook refers to the local variable seen.
    dbc::SetProcessMessagesHook(nullptr);
}

TEST(AnsiText, Windows1252RoundTripAndUnmappable) {
    std::string all;
    // Covers the bytes 1 to 255, including the few that Windows-1252 leaves undefined; they too
    // must survive the way there and back.
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    EXPECT_EQ(vantiro::ui::QStringToAnsi(vantiro::ui::AnsiToQString(all)), all);
    EXPECT_EQ(vantiro::ui::AnsiToQString("\x80\x8A\x9F\xE3"), QString::fromUtf8("€ŠŸã"));
    // A character without a place in Windows-1252 becomes one question mark, so the length stays
    // the same.
    EXPECT_EQ(vantiro::ui::QStringToAnsi(QString::fromUtf8("Ł€中")), "?\x80?");
    // A lone CR becomes one line feed, and a CR LF pair also gives one rather than two.
    EXPECT_EQ(vantiro::ui::MessageBoxText("a\r\rb\r\nc"), QStringLiteral("a\n\nb\nc"));
}

// One start against the real Firebird server: an empty SIS_REGISTRO brings up the
// dialog, the typed (upper-cased) values are stored, and the status bar names the
// database and its version.
TEST_F(WorkflowGui, StartAgainstFirebirdStoresWhatTheDialogTyped) {
    fb_test::TFbEnv env;
    FB_NEED_SERVER(env);
    fb_test::TFbTestDb db(env, "workflow_gui");
    ASSERT_TRUE(db.Created) << db.CreateError;
    {
        // The block ends this connection before the window opens its own.
        fb_test::TFbConn c(env, db.TcpName);
        c.Conn.SetConnected(true);
        ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
        c.Exec("CREATE TABLE SIS_VERSAO (CD_VERSAO VARCHAR(10) NOT NULL)");
        c.Exec(
            "CREATE TABLE SIS_REGISTRO (ID_REGISTRO INTEGER NOT NULL, TX_USUARIO VARCHAR(20), TX_SENHA VARCHAR(20))");
        // Only the version table gets a row; SIS_REGISTRO stays empty, which is what makes the
        // dialog appear.
        c.Exec("INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.80.8.0')");
    }
    // Set before Make, where Settings hands them to the window as its database login.
    DbUser = env.User;
    DbPassword = env.Password;
    WriteIni("[Empresas]\r\nAtiva=01\r\n[Dados]\r\nDir01=" + db.TcpName + "\r\n");
    TfrmAtualizacao& f = Make();
    WhenModal([&](QWidget* w) {
        auto* d = qobject_cast<TfrmUsuario*>(w);
        ASSERT_NE(d, nullptr);
        TypeText(d->edtUsuario(), QString::fromUtf8("conceição"));
        TypeText(d->edtSenha(), QStringLiteral("s3nha"));
        d->btnOk()->click();
    });
    f.FormCreate();
    EXPECT_EQ(f.StatusPanel()->text(),
              vantiro::ui::AnsiToQString(db.TcpName) + QString::fromUtf8(" - Versão: 2.80.8.0"));
    // The typed "conceição" is kept in upper case as Windows-1252: C7 is "Ç" and C3 is "Ã".
    EXPECT_EQ(f.Workflow().CustomerUser, "CONCEI\xC7\xC3O");
    // A second connection reads the row back, so the check sees what was stored in the database
    // and not the window's own copy.
    fb_test::TFbConn c(env, db.TcpName);
    c.Conn.SetConnected(true);
    ASSERT_TRUE(c.Conn.GetConnected()) << c.AllErrors();
    // The three columns are joined with colons, so one comparison covers the number, the user and
    // the password.
    EXPECT_EQ(c.Scalar("SELECT ID_REGISTRO || ':' || TX_USUARIO || ':' || TX_SENHA FROM SIS_REGISTRO"),
              "1:CONCEI\xC7\xC3O:S3NHA");
    EXPECT_EQ(c.Scalar("SELECT COUNT(*) FROM SIS_REGISTRO"), "1");
}

// Buttons 1 and 2 of the window: the check enables the download, the download fills
// the update-folder list, moves the gauge to its end and enables the installation.
class WorkflowGuiUpdate : public workflow_update_test::TUpdateSite {};

TEST_F(WorkflowGuiUpdate, CheckThenDownloadThroughTheButtons) {
    // Stored before the window starts, so that FormCreate has credentials to find; no dialog
    // answer is queued in this test.
    StoreCredentials(workflow_update_test::CustomerUser, workflow_update_test::CustomerPassword);
    TfrmAtualizacao f(AppDir, Settings());
    f.FormCreate();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_FALSE(f.btnBaixar()->isEnabled());

    // The click returns when the whole check is done, so the results are tested straight away
    // without waiting.
    QTest::mouseClick(f.btnVerificar(), Qt::LeftButton);
    EXPECT_EQ(f.txtMensagem()->text(),
              QString::fromUtf8("Existem versões mais atuais no servidor, clique BAIXAR ARQUIVOS para continuar."));
    EXPECT_FALSE(f.btnVerificar()->isEnabled());
    ASSERT_TRUE(f.btnBaixar()->isEnabled());
    // The check has so far only compared versions; no file may be listed before the second button.
    EXPECT_EQ(f.FileListBox()->count(), 0);

    QTest::mouseClick(f.btnBaixar(), Qt::LeftButton);
    EXPECT_EQ(f.txtMensagem()->text(),
              QString::fromUtf8("Os arquivos para atualização foram baixados. Clique ATUALIZAR O SISTEMA para "
                                "iniciar a atualização."));
    EXPECT_FALSE(f.btnBaixar()->isEnabled());
    EXPECT_TRUE(f.btnAtualizar()->isEnabled());
    EXPECT_EQ(f.Gauge()->value(), 100);
    ASSERT_EQ(f.FileListBox()->count(), 2);
    // "V" comes before "d" here, so the list is not sorted without regard to case.
    EXPECT_EQ(f.FileListBox()->item(0)->text(), QStringLiteral("Vendas.exe"));
    EXPECT_EQ(f.FileListBox()->item(1)->text(), QStringLiteral("database.zip"));
    // Hiding does not run the close handler, which would write to sistema.ini.
    f.hide();
}

// The archive bytes of one member.
std::string ZipOf(const std::string& Name, const std::string& Bytes) {
    zip_error_t ze;
    zip_error_init(&ze);
    // An empty buffer in memory that libzip writes the archive to, so no temporary file is needed.
    zip_source_t* mem = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_t* z = zip_open_from_source(mem, ZIP_TRUNCATE, &ze);
    // zip_close gives up the archive's hold on the source; this extra reference keeps the buffer
    // alive for the reading below.
    zip_source_keep(mem);
    // The member's bytes are not copied: with 0 as last argument the buffer stays the caller's, so
    // Bytes must live until zip_close has read it.
    zip_file_add(z, Name.c_str(), zip_source_buffer(z, Bytes.data(), Bytes.size(), 0), 0);
    // The archive is written into the buffer at this point, so its size cannot be asked for
    // earlier.
    zip_close(z);
    zip_source_open(mem);
    // The size is found by going to the end and asking for the position; reading then starts again
    // from the beginning.
    zip_source_seek(mem, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(mem);
    zip_source_seek(mem, 0, SEEK_SET);
    std::string out(static_cast<size_t>(size), '\0');
    zip_source_read(mem, out.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(mem);
    // Drops the reference taken by zip_source_keep, and the buffer with it.
    zip_source_free(mem);
    return out;
}

// All three buttons, then the database upgrade from a script of the operator's
// choice; a picture of each step when VANTIRO_UI_SCREENSHOTS names a folder.
TEST_F(WorkflowGuiUpdate, ThreeButtonsInstallTheUpdate) {
    StoreCredentials(workflow_update_test::CustomerUser, workflow_update_test::CustomerPassword);
    const std::string script =
        "SET SQL DIALECT 3;\r\n"
        "CREATE TABLE SIS_VERSAO (CD_VERSAO VARCHAR(10) NOT NULL);\r\n"
        "CREATE TABLE SIS_REGISTRO (ID_REGISTRO INTEGER NOT NULL, TX_USUARIO VARCHAR(20), TX_SENHA VARCHAR(20));\r\n"
        "CREATE TABLE PEDIDOS (ID_PEDIDO INTEGER NOT NULL, TX_CLIENTE VARCHAR(40));\r\n"
        "INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.81.0.0');\r\n";
    // Replaces the archive on the server, so the checksum in the catalogue is recomputed from the
    // new bytes right after; the order matters.
    Http->Put("database.zip", ZipOf("database.sql", script));
    Catalogue->Admin.Exec("UPDATE versoes SET tx_sha256 = '" + Http->Sha256("database.zip") +
                          "' WHERE tx_arquivo = 'database.zip'");
    const QString shots = qEnvironmentVariable("VANTIRO_UI_SCREENSHOTS");
    auto shot = [&](TfrmAtualizacao& f, const char* name) {
        if (shots.isEmpty()) return;
        EXPECT_TRUE(f.grab().save(shots + QStringLiteral("/") + QString::fromLatin1(name)));
    };

    TfrmAtualizacao f(AppDir, Settings());
    f.FormCreate();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::mouseClick(f.btnVerificar(), Qt::LeftButton);
    // On failure the window's message line is printed, since it tells why the step stopped.
    ASSERT_TRUE(f.btnBaixar()->isEnabled()) << f.txtMensagem()->text().toStdString();
    shot(f, "update-1-verificar.png");
    QTest::mouseClick(f.btnBaixar(), Qt::LeftButton);
    ASSERT_TRUE(f.btnAtualizar()->isEnabled()) << f.txtMensagem()->text().toStdString();
    shot(f, "update-2-baixar.png");

    QTest::mouseClick(f.btnAtualizar(), Qt::LeftButton);
    EXPECT_EQ(f.txtMensagem()->text(), QString::fromUtf8("Fim da atualização. Você pode iniciar o sistema agora."));
    // The version comes from the INSERT at the end of the script, which shows that the script ran
    // to its end.
    EXPECT_EQ(f.StatusPanel()->text(), QString::fromUtf8("Versão Instalada: 2.81.0.0"));
    EXPECT_EQ(f.Gauge()->value(), 100);
    EXPECT_FALSE(f.btnVerificar()->isEnabled());
    EXPECT_FALSE(f.btnBaixar()->isEnabled());
    EXPECT_FALSE(f.btnAtualizar()->isEnabled());
    EXPECT_EQ(f.FileListBox()->count(), 0);
    EXPECT_TRUE(f.memLog()->toPlainText().contains(QString::fromUtf8("< Fim da comparação. >")));
    EXPECT_TRUE(f.memResultado()->toPlainText().contains(QStringLiteral("PEDIDOS")));
    // Read from the database itself, to confirm what the status bar claims.
    EXPECT_EQ(ScalarFb("SELECT CD_VERSAO FROM SIS_VERSAO"), "2.81.0.0");
    // The program file in the program folder must now hold the new bytes.
    EXPECT_EQ(net_test::ReadFile(App->Path() / "Vendas.exe"), VendasNew);
    shot(f, "update-3-atualizar.png");

    // "Atualizar Banco de Dados com SQL" with the backup switched off.
    const std::string chosen = AppDir + "manual.sql";
    // Keeps the script up to its INSERT, so the dialect and the three tables stay, then adds a
    // table and the higher version 2.82.0.0.
    net_test::WriteFile(chosen, script.substr(0, script.rfind("INSERT")) +
                                    "CREATE TABLE ITENS (ID_ITEM INTEGER);\r\n"
                                    "INSERT INTO SIS_VERSAO (CD_VERSAO) VALUES ('2.82.0.0');\r\n");
    f.mnuDesativarBackup()->trigger();
    // Unlike a cancelled dialog, the handler replaces the proposed name and answers true.
    f.OnChooseScriptFile = [&](std::string& Name) {
        Name = chosen;
        return true;
    };
    f.mnuAtualizarBanco()->trigger();
    EXPECT_EQ(f.txtMensagem()->text(), QString::fromUtf8("Fim da atualização do banco de dados."));
    EXPECT_EQ(f.StatusPanel()->text(), QString::fromUtf8("Versão Instalada: 2.82.0.0"));
    // Firebird keeps unquoted names in upper case in its system tables, hence the spelling of the
    // name compared here.
    EXPECT_EQ(ScalarFb("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ITENS'"), "1");
    shot(f, "update-4-banco-sql.png");
    f.hide();
}

// Closing the window, or "Sair", while a file is on its way stops the transfer at once:
// the server here sends a little and then stays silent for a minute.
TEST_F(WorkflowGuiUpdate, ClosingTheWindowStopsTheDownload) {
    StoreCredentials(workflow_update_test::CustomerUser, workflow_update_test::CustomerPassword);
    // Set before the loop, so both windows are built with the stalling address.
    Vars["VANTIRO_DOWNLOAD_BASE_URL"] = Http->BaseUrl("_stall/1000");
    for (const char* how : {"close", "Sair"}) {
        SCOPED_TRACE(how);
        std::error_code ec;
        // The second round must start with an empty update folder, as the last checks expect no
        // file in it.
        std::filesystem::remove_all(UpdateDir, ec);
        // Writes S again for each round, so the N found at the end was written by this round's
        // closing.
        net_test::WriteFile(App->Path() / "sistema.ini", "[Empresas]\r\nAtiva=01\r\n[Dados]\r\nDir01=" + Db->TcpName +
                                                             "\r\n[Atualiza\xe7\xe3o]\r\nSitua\xe7\xe3o=S\r\n");
        TfrmAtualizacao f(AppDir, Settings());
        f.FormCreate();
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        QTest::mouseClick(f.btnVerificar(), Qt::LeftButton);
        ASSERT_TRUE(f.btnBaixar()->isEnabled());

        // Fires while the click below is still inside the download, which works only if the
        // transfer processes events. With f as context, the timer is dropped if the window is
        // destroyed first.
        QTimer::singleShot(700, &f, [&f, how] {
            if (std::string(how) == "close")
                f.close();
            else
                f.mnuSair()->trigger();
        });
        auto started = std::chrono::steady_clock::now();
        QTest::mouseClick(f.btnBaixar(), Qt::LeftButton);
        // The limit lies well below the server's minute of silence, so waiting for the server to
        // end would fail the test.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "stopped, not waited out";
        EXPECT_FALSE(f.isVisible());
        EXPECT_TRUE(f.Workflow().LastDownload.Aborted);
        // The part already received must have been removed too.
        EXPECT_TRUE(net_test::ListDir(UpdateDir).empty()) << "no temporary file is left";
        EXPECT_EQ(vantiro::TIniFile(AppDir + "sistema.ini").ReadString("Atualiza\xe7\xe3o", "Situa\xe7\xe3o", ""), "N");
        // The last entry is still the one for the connection, so a stopped download is not logged
        // as finished.
        EXPECT_EQ(Catalogue->AccessDescriptions().back(), net_test::Cp1252("Conexão Realizada"))
            << "no \"Arquivos Baixados\" entry";
    }
}

// Pictures of the windows for a person to look at: written only when
// VANTIRO_UI_SCREENSHOTS names a folder.
TEST_F(WorkflowGui, Screenshots) {
    const QString out = qEnvironmentVariable("VANTIRO_UI_SCREENSHOTS");
    if (out.isEmpty()) GTEST_SKIP() << "VANTIRO_UI_SCREENSHOTS not set";
    WriteIni("[Empresas]\r\nAtiva=01\r\n[Dados]\r\nDir01=127.0.0.1/1:C:\\DADOS\\LOJA.GDB\r\n");
    TfrmAtualizacao& f = Make();
    f.FormCreate();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(f.grab().save(out + QStringLiteral("/update-main.png")));
    TfrmUsuario d;
    d.SetValues("LOJA", "SEGREDO");
    // Opened with show() and not exec(), so the test goes on and can take the picture.
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_TRUE(d.grab().save(out + QStringLiteral("/update-usuario.png")));
    TfrmSplash s(nullptr, "2.80.8.0");
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    EXPECT_TRUE(s.grab().save(out + QStringLiteral("/update-sobre.png")));
    TfrmNotas n;
    n.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&n));
    EXPECT_TRUE(n.grab().save(out + QStringLiteral("/update-notas.png")));
}

}  // namespace
