// About window: borderless, 500 by 300, black, filled by the product's splash picture
// with the title "Atualização do Sistema" and the version line over it. It closes when
// the picture is clicked, or when its timer (10 seconds, stopped until StartTimer) first
// fires.
#pragma once

#include <QDialog>
#include <QTimer>
#include <string>

class QLabel;

namespace vantiro::ui {

class TfrmSplash : public QDialog {
    Q_OBJECT
public:
    static constexpr int TimerInterval = 10000;

    // FileVersion: the version the window shows; the default reads it from this
    // program's own version information when the window is shown.
    explicit TfrmSplash(QWidget* Parent = nullptr);
    TfrmSplash(QWidget* Parent, std::string FileVersion);

    void StartTimer() { timer_.start(); }
    QTimer& Timer() { return timer_; }
    QLabel* imgSplash() const { return imgSplash_; }
    QLabel* lblVersao() const { return lblVersao_; }

    // The picture drawn when the program ships none.
    static QPixmap SplashPicture();

protected:
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Build();

    bool hasFixedVersion_ = false;
    std::string fixedVersion_;
    QTimer timer_;
    QLabel* imgSplash_ = nullptr;
    QLabel* lblTitulo_ = nullptr;
    QLabel* lblVersao_ = nullptr;
};

}  // namespace vantiro::ui
