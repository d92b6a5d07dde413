// Update: the operator's program. Builds the main window, runs its creation handler,
// and runs the message loop until the window closes.
#include <QApplication>

#include "DeploymentSettings.h"
#include "ufrmAtualizacao.h"
#include "uFuncoes.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Update"));
    QApplication::setApplicationDisplayName(QStringLiteral("Update"));

    vantiro::ui::TfrmAtualizacao frmAtualizacao(vantiro::GetExecutableDir(), vantiro::TDeploymentSettings::Load());
    frmAtualizacao.FormCreate();
    if (frmAtualizacao.EndRequested()) return 0;
    frmAtualizacao.show();
    return QApplication::exec();
}
