/*
 * Draws and shows a frameless modal window: a painted picture with a title and a version line laid
 * over it. Both constructors go through Build, which creates the labels and wires the timer
 * without starting it; the version text is filled in later, when the window is shown. Two paths
 * lead to close(): the timer's tick, once StartTimer has been called, and a mouse release on the
 * picture, caught by the event filter.
 */
#include "app/ui/ufrmSplash.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QRadialGradient>

#include "app/ui/AnsiText.h"
#include "app/AppVerInfo.h"
#include "app/Workflow.h"
#include "app/WorkflowTexts.h"

namespace vantiro::ui {

namespace {
constexpr int SplashWidth = 500;
constexpr int SplashHeight = 300;
}  // namespace

TfrmSplash::TfrmSplash(QWidget* Parent) : QDialog(Parent) { Build(); }

// A separate flag records that a version was given, so even an empty string passed here is used as
// it stands and the program's own version is not read.
TfrmSplash::TfrmSplash(QWidget* Parent, std::string FileVersion)
    : QDialog(Parent), hasFixedVersion_(true), fixedVersion_(std::move(FileVersion)) {
    Build();
}

void TfrmSplash::Build() {
    setObjectName(QStringLiteral("frmSplash"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setFixedSize(SplashWidth, SplashHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    imgSplash_ = new QLabel(this);
    imgSplash_->setObjectName(QStringLiteral("imgSplash"));
    imgSplash_->setGeometry(0, 0, SplashWidth, SplashHeight);
    imgSplash_->setPixmap(SplashPicture());
    imgSplash_->setScaledContents(true);
    imgSplash_->installEventFilter(this);

    lblTitulo_ = new QLabel(AnsiToQString(texts::SplashTitle), this);
    lblTitulo_->setObjectName(QStringLiteral("lblTitulo"));
    QFont title = lblTitulo_->font();
    title.setBold(true);
    title.setPointSize(18);
    lblTitulo_->setFont(title);
    lblTitulo_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    lblTitulo_->setGeometry(24, 190, SplashWidth - 48, 40);
    // The label lies over the picture, so without this a click on the text would go to the label
    // and miss the filter on imgSplash_. The same holds for lblVersao_.
    lblTitulo_->setAttribute(Qt::WA_TransparentForMouseEvents);

    lblVersao_ = new QLabel(this);
    lblVersao_->setObjectName(QStringLiteral("lblVersao"));
    QFont version = lblVersao_->font();
    version.setBold(true);
    lblVersao_->setFont(version);
    lblVersao_->setStyleSheet(QStringLiteral("color: #c8d4e8; background: transparent;"));
    lblVersao_->setGeometry(24, 232, SplashWidth - 48, 24);
    lblVersao_->setAttribute(Qt::WA_TransparentForMouseEvents);

    timer_.setInterval(TimerInterval);
    timer_.setSingleShot(false);
    // The timer is a repeating one, so the handler stops it first; each StartTimer thus leads to
    // one tick at most.
    connect(&timer_, &QTimer::timeout, this, [this] {
        timer_.stop();
        close();
    });
}

void TfrmSplash::showEvent(QShowEvent* Event) {
    const std::string fileVersion = hasFixedVersion_ ? fixedVersion_ : TAppVerInfo().FileVersion();
    lblVersao_->setText(AnsiToQString(SplashVersionLine(fileVersion)));
    QDialog::showEvent(Event);
}

bool TfrmSplash::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == imgSplash_ && Event->type() == QEvent::MouseButtonRelease) {
        close();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

QPixmap TfrmSplash::SplashPicture() {
    QPixmap pix(SplashWidth, SplashHeight);
    pix.fill(Qt::black);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, SplashHeight);
    sky.setColorAt(0.0, QColor(0x0b, 0x1f, 0x4a));
    sky.setColorAt(1.0, QColor(0x00, 0x00, 0x00));
    p.fillRect(pix.rect(), sky);
    // The glow fades from alpha 170 at its centre to 0 at radius 180. Beyond that the last, fully
    // transparent colour goes on, so filling the whole picture leaves the sky unchanged there.
    QRadialGradient glow(QPointF(380, 90), 180);
    glow.setColorAt(0.0, QColor(0x3a, 0x6e, 0xc8, 170));
    glow.setColorAt(1.0, QColor(0x3a, 0x6e, 0xc8, 0));
    p.fillRect(pix.rect(), glow);
    p.setPen(QPen(QColor(0x5f, 0x8f, 0xe0), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(40, 60), QPointF(80, 150), QPointF(120, 60)}));
    QFont brand(QStringLiteral("Sans Serif"), 34, QFont::Bold);
    p.setFont(brand);
    p.setPen(Qt::white);
    p.drawText(QRect(140, 50, 330, 110), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vantiro"));
    p.setPen(QPen(QColor(0x5f, 0x8f, 0xe0), 2));
    // At y = 178 the rule sits between the lettering, whose box ends at 50 + 110 = 160, and the
    // title label, which starts at 190.
    p.drawLine(24, 178, SplashWidth - 24, 178);
    return pix;
}

}  // namespace vantiro::ui
