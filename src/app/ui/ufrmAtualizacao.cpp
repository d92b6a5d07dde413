#include "app/ui/ufrmAtualizacao.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <exception>

#include "app/ui/AnsiText.h"
#include "app/WorkflowTexts.h"
#include "app/ui/ufrmNotas.h"
#include "app/ui/ufrmSplash.h"
#include "app/ui/ufrmUsuario.h"

namespace vantiro::ui {

namespace {
constexpr int WindowWidth = 560;
constexpr int WindowHeight = 200;

// exec runs a nested event loop and returns only when the box is dismissed, so the caller waits
// here while timers and repaints go on. A null Parent makes the box a top-level window of its own.
void ShowBox(QWidget* Parent, const std::string& Text) {
    QMessageBox box(QMessageBox::NoIcon, AnsiToQString(texts::MainCaption), MessageBoxText(Text), QMessageBox::Ok,
                    Parent);
    box.exec();
}
}  // namespace

// workflow_ receives the view while this object is still under construction and before the widget
// pointers are initialised, so TWorkflow's constructor must do no more than keep the reference.
TfrmAtualizacao::TfrmAtualizacao(std::string AppDir, TDeploymentSettings Settings, QWidget* Parent)
    : QMainWindow(Parent), workflow_(*this, std::move(AppDir), std::move(Settings)) {
    setObjectName(QStringLiteral("frmAtualizacao"));
    setWindowTitle(AnsiToQString(texts::MainCaption));
    // CustomizeWindowHint switches off the default title bar hints, so each wanted one has to be
    // named. No maximize hint is given, in keeping with the fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    BuildWidgets();
    BuildMenu();
    setFixedSize(WindowWidth, WindowHeight);

    // Waiting loops of the workflow let the window repaint; the engine's boxes
    // come through the workflow's diagnostics sink (TViewDiagnostics).
    oldProcessMessages_ = dbc::SetProcessMessagesHook([] { QCoreApplication::processEvents(); });

    // Comes last because the workflow may call back into the view here, and those methods use the
    // widget and menu pointers without a null check.
    workflow_.InitialState();
}

// Puts back the hook that was there before. The body runs ahead of the members' destruction, so
// this is done while workflow_ still exists.
TfrmAtualizacao::~TfrmAtualizacao() { dbc::SetProcessMessagesHook(std::move(oldProcessMessages_)); }

// Every widget gets a Qt parent, which deletes it, so the fields are plain pointers that must not
// be deleted here. The button row has no parent until addLayout hands it to the outer layout.
void TfrmAtualizacao::BuildWidgets() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlPrincipal"));

    txtMensagem_ = new QLabel(central);
    txtMensagem_->setObjectName(QStringLiteral("txtMensagem"));
    QFont bold = txtMensagem_->font();
    bold.setBold(true);
    txtMensagem_->setFont(bold);
    txtMensagem_->setAlignment(Qt::AlignCenter);
    txtMensagem_->setWordWrap(true);
    txtMensagem_->setMinimumHeight(36);

    gauge_ = new QProgressBar(central);
    gauge_->setObjectName(QStringLiteral("Gauge"));
    gauge_->setOrientation(Qt::Horizontal);
    // Only a starting range: SetGauge later replaces the maximum, while the minimum stays 0.
    gauge_->setRange(0, 100);
    gauge_->setValue(0);
    gauge_->setAlignment(Qt::AlignCenter);
    gauge_->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #808080; background: white; height: 18px; }"
                       "QProgressBar::chunk { background-color: navy; }"));

    btnVerificar_ = new QPushButton(AnsiToQString(texts::BtnVerificar), central);
    btnVerificar_->setObjectName(QStringLiteral("btnVerificar"));
    btnBaixar_ = new QPushButton(AnsiToQString(texts::BtnBaixar), central);
    btnBaixar_->setObjectName(QStringLiteral("btnBaixar"));
    btnAtualizar_ = new QPushButton(AnsiToQString(texts::BtnAtualizar), central);
    btnAtualizar_->setObjectName(QStringLiteral("btnAtualizar"));
    // Passing this as the context object ends the connection when the window is destroyed. All
    // buttons go through Run, so their errors are handled the same way as those of the menu.
    connect(btnVerificar_, &QPushButton::clicked, this, [this] { Run(TWorkflowCommand::btnVerificar); });
    connect(btnBaixar_, &QPushButton::clicked, this, [this] { Run(TWorkflowCommand::btnBaixar); });
    connect(btnAtualizar_, &QPushButton::clicked, this, [this] { Run(TWorkflowCommand::btnAtualizar); });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (QPushButton* b : {btnVerificar_, btnBaixar_, btnAtualizar_}) {
        b->setMinimumHeight(30);
        // Equal stretch shares the row evenly: 560 less two margins of 12 and two gaps of 8 leaves
        // 520, about 173 pixels for each button.
        buttons->addWidget(b, 1);
    }

    // Parts of the window other steps use; never shown.
    fileListBox_ = new QListWidget(central);
    fileListBox_->setObjectName(QStringLiteral("FileListBox"));
    // Must be hidden explicitly: a child widget otherwise appears along with its parent, and as no
    // layout places this one it would lie over the other widgets.
    fileListBox_->hide();
    memResultado_ = new QPlainTextEdit(central);
    memResultado_->setObjectName(QStringLiteral("memResultado"));
    memResultado_->hide();
    memLog_ = new QPlainTextEdit(central);
    memLog_->setObjectName(QStringLiteral("memLog"));
    memLog_->hide();

    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    layout->addWidget(txtMensagem_);
    layout->addWidget(gauge_);
    layout->addLayout(buttons);
    setCentralWidget(central);

    stbStatus_ = new QStatusBar(this);
    stbStatus_->setObjectName(QStringLiteral("stbStatus"));
    stbStatus_->setSizeGripEnabled(false);
    lblStatus_ = new QLabel(stbStatus_);
    lblStatus_->setObjectName(QStringLiteral("stbStatusPanel"));
    lblStatus_->setContentsMargins(4, 0, 4, 0);
    // The stretch factor lets the single panel take the whole width of the status bar.
    stbStatus_->addWidget(lblStatus_, 1);
    setStatusBar(stbStatus_);
}

void TfrmAtualizacao::BuildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    QMenu* opcoes = bar->addMenu(AnsiToQString(texts::MenuOpcoes));
    opcoes->setObjectName(QStringLiteral("mnuOpcoes"));

    // Creates one menu entry and ties it to its command. Command is captured by value because the
    // connected lambda outlives this call.
    auto add = [this](QMenu* Menu, const char* Caption, const char* Name, TWorkflowCommand Command) {
        QAction* a = Menu->addAction(AnsiToQString(Caption));
        a->setObjectName(QString::fromLatin1(Name));
        connect(a, &QAction::triggered, this, [this, Command] { Run(Command); });
        return a;
    };
    mnuDesativarBackup_ =
        add(opcoes, texts::MnuDesativarBackup, "mnuDesativarBackup", TWorkflowCommand::mnuDesativarBackup);
    // Qt flips the mark of a checkable action before it emits triggered, so the mark has already
    // changed when the command starts.
    mnuDesativarBackup_->setCheckable(true);
    mnuDesativarBackup_->setChecked(false);
    mnuLiberarSistema_ =
        add(opcoes, texts::MnuLiberarSistema, "mnuLiberarSistema", TWorkflowCommand::mnuLiberarSistema);
    opcoes->addSeparator();
    mnuAtualizarBanco_ =
        add(opcoes, texts::MnuAtualizarBanco, "mnuAtualizarBanco", TWorkflowCommand::mnuAtualizarBanco);
    opcoes->addSeparator();
    mnuSair_ = add(opcoes, texts::MnuSair, "mnuSair", TWorkflowCommand::mnuSair);

    QMenu* ajuda = bar->addMenu(AnsiToQString(texts::MenuAjuda));
    ajuda->setObjectName(QStringLiteral("mnuAjuda"));
    mnuNotas_ = add(ajuda, texts::MnuNotas, "mnuNotas", TWorkflowCommand::mnuNotas);
    ajuda->addSeparator();
    mnuSobre_ = add(ajuda, texts::MnuSobre, "mnuSobre", TWorkflowCommand::mnuSobre);
}

// Copies the file list because the workflow may have filled it while starting. The log and result
// widgets are filled only after a command, by Run.
void TfrmAtualizacao::FormCreate() {
    workflow_.FormCreate();
    SyncFileList();
}

// The common path of buttons and menu entries. Exceptions are caught here because they must not
// travel through Qt's event dispatch. The copying below happens after a failure too, so the hidden
// widgets show how far the command got.
void TfrmAtualizacao::Run(TWorkflowCommand Command) {
    try {
        workflow_.Execute(Command);
    } catch (const std::exception& e) {
        ShowMessageBox(e.what());
    }
    SyncFileList();
    SyncRunTexts();
}

// Rebuilds both texts in full instead of appending, so repeated calls cannot duplicate lines.
// Lines "a" and "b" become "a", a line feed and "b"; an empty list clears the widget.
void TfrmAtualizacao::SyncRunTexts() {
    QStringList log, result;
    for (const std::string& l : workflow_.LogLines) log << AnsiToQString(l);
    for (const std::string& l : workflow_.ResultLines) result << AnsiToQString(l);
    memLog_->setPlainText(log.join(QLatin1Char('\n')));
    memResultado_->setPlainText(result.join(QLatin1Char('\n')));
}

// Clearing first makes the list an exact copy of UpdateFiles, in the same order, however often
// this runs.
void TfrmAtualizacao::SyncFileList() {
    fileListBox_->clear();
    for (const std::string& name : workflow_.UpdateFiles) fileListBox_->addItem(AnsiToQString(name));
}

// Null until the window is shown, as during FormCreate: a dialog opened then stands alone instead
// of being tied to an invisible parent.
QWidget* TfrmAtualizacao::DialogParent() { return isVisible() ? this : nullptr; }

void TfrmAtualizacao::SetMessage(const std::string& Text) {
    txtMensagem_->setText(AnsiToQString(Text));
    // Paints at once; a plain setText would only show when control next reaches the event loop,
    // which may be long after in a running command.
    txtMensagem_->repaint();
}

void TfrmAtualizacao::SetStatusText(const std::string& Text) { lblStatus_->setText(AnsiToQString(Text)); }

// A disabled button emits no clicked signal, so it cannot start its command even when events are
// processed in the middle of another one.
void TfrmAtualizacao::SetButtonEnabled(TWorkflowButton Button, bool Enabled) {
    switch (Button) {
        case TWorkflowButton::btnVerificar: btnVerificar_->setEnabled(Enabled); break;
        case TWorkflowButton::btnBaixar: btnBaixar_->setEnabled(Enabled); break;
        case TWorkflowButton::btnAtualizar: btnAtualizar_->setEnabled(Enabled); break;
    }
}

// The maximum must be set first, because QProgressBar ignores a value outside its range: going
// from 100 to a maximum of 500 with progress 300, the reverse order would drop the 300. A maximum
// of 0 gives the busy indicator.
void TfrmAtualizacao::SetGauge(int MaxValue, int Progress) {
    gauge_->setMaximum(MaxValue);
    gauge_->setValue(Progress);
}

// setChecked emits toggled but not triggered, so setting the mark from the workflow does not run
// the menu command again.
void TfrmAtualizacao::SetBackupDisabledChecked(bool Checked) { mnuDesativarBackup_->setChecked(Checked); }

void TfrmAtualizacao::ShowMessageBox(const std::string& Text) { ShowBox(DialogParent(), Text); }

// Row is both the initial content and the result. It is written only after "OK"; on cancel it
// stays as it was and the false return tells the workflow.
bool TfrmAtualizacao::EditCredentials(TCustomerCredentials& Row) {
    TfrmUsuario dialog(DialogParent());
    dialog.SetValues(Row.User, Row.Password);
    if (dialog.exec() != QDialog::Accepted) return false;
    Row.User = dialog.User();
    Row.Password = dialog.Password();
    return true;
}

bool TfrmAtualizacao::ChooseScriptFile(std::string& FileName) {
    if (OnChooseScriptFile) return OnChooseScriptFile(FileName);
    QFileDialog dialog(DialogParent());
    dialog.setNameFilter(QStringLiteral("sql (*.sql)"));
    dialog.setDefaultSuffix(QStringLiteral("sql"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectFile(AnsiToQString(FileName));
    // The check for an empty selection protects first(), which needs at least one element.
    // FileName keeps its old value whenever false is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    FileName = QStringToAnsi(dialog.selectedFiles().first());
    return true;
}

void TfrmAtualizacao::ShowAbout() {
    TfrmSplash splash(this);
    // The timer has to be started before exec, which blocks until the dialog closes; its nested
    // loop is what delivers the timeout.
    splash.StartTimer();
    splash.exec();
}

void TfrmAtualizacao::ShowNotes() {
    TfrmNotas notes(this);
    notes.exec();
}

void TfrmAtualizacao::Repaint() { repaint(); }

void TfrmAtualizacao::BringToFront() {
    // Raising does not restore a minimized window, so that is done first.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

void TfrmAtualizacao::ProcessMessages() { QCoreApplication::processEvents(); }

// close() leads to closeEvent, so the workflow's FormClose runs on this path, unlike on the
// terminate paths below.
void TfrmAtualizacao::CloseWindow() { close(); }

void TfrmAtualizacao::RequestTerminate() {
    if (OnRequestTerminate) {
        OnRequestTerminate();
        return;
    }
    // Queued so that the exit is made by later event processing and not inside this call, letting
    // the caller carry on. The application object is the context, so the request does not depend
    // on this window's lifetime.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void TfrmAtualizacao::TerminateNow() {
    if (OnTerminateNow) {
        OnTerminateNow();
        return;
    }
    // exit only tells the loop to return, and code already on the stack still runs, so the window
    // is hidden first. Hiding sends no close event.
    hide();
    QCoreApplication::exit(0);
}

// The event is accepted even if FormClose throws: the error is shown, but it cannot keep the
// window open.
void TfrmAtualizacao::closeEvent(QCloseEvent* Event) {
    try {
        workflow_.FormClose();
    } catch (const std::exception& e) {
        ShowMessageBox(e.what());
    }
    Event->accept();
}

void TfrmAtualizacao::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    // Centres only on the first showing, so a window the operator has moved stays where it is when
    // shown again.
    if (centred_) return;
    centred_ = true;
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // On an available area of 1920 by 1040 at the origin the centre is (959, 519); less half
        // of 560 by 200 this gives (679, 419).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

}  // namespace vantiro::ui
