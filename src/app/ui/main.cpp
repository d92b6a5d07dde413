// Update: the operator's program. Builds the main window, runs its creation handler,
// and runs the message loop until the window closes.
#include <QApplication>
#include <QMessageBox>

#ifndef _WIN32
#include <QSocketNotifier>
#include <csignal>
#include <unistd.h>
#endif

#include "app/ui/AnsiText.h"
#include "app/DeploymentSettings.h"
#include "app/uFuncoes.h"
#include "app/ui/ufrmAtualizacao.h"

#ifndef _WIN32
namespace {

int SignalPipe[2] = {-1, -1};

void OnTerminateSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(SignalPipe[1], &c, 1);
}

// SIGTERM and SIGINT close the window as the operator would, so that its close handler
// runs. Installed after the first database attachment: the Firebird client library
// installs handlers of its own for both signals, which keep the program running.
void CloseOnTerminateSignals(QWidget& Window) {
    if (::pipe(SignalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &Window);
    QObject::connect(notifier, &QSocketNotifier::activated, &Window, [&Window, notifier] {
        char c;
        [[maybe_unused]] ssize_t n = ::read(SignalPipe[0], &c, 1);
        notifier->setEnabled(false);
        Window.close();
        QCoreApplication::exit(0);
    });
    struct sigaction sa {};
    sa.sa_handler = OnTerminateSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

}  // namespace
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Update"));
    QApplication::setApplicationDisplayName(QStringLiteral("Update"));

    vantiro::TDeploymentSettings settings = vantiro::TDeploymentSettings::Load();
    if (!settings.Refusal().empty()) {
        // Passwords readable by other users, or a file that cannot be read: not used.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Update"), vantiro::ui::AnsiToQString(settings.Refusal()),
                        QMessageBox::Ok);
        box.exec();
        return 1;
    }
    vantiro::ui::TfrmAtualizacao frmAtualizacao(vantiro::GetExecutableDir(), std::move(settings));
    frmAtualizacao.FormCreate();
    if (frmAtualizacao.EndRequested()) return 0;
#ifndef _WIN32
    CloseOnTerminateSignals(frmAtualizacao);
#endif
    frmAtualizacao.show();
    return QApplication::exec();
}
