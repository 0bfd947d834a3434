#pragma once
// The start-up picture: a borderless window 533 by 377 pixels with rounded corners that stays on
// top, centred on the screen, showing the program's name over a strip of film. It is drawn by
// code, so no image file is needed.
#include <QWidget>

class TQORSplashWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 533;
    static constexpr int kHeight = 377;

    explicit TQORSplashWindow(QWidget* parent = nullptr);

    // Centres the window on the screen, shows it and paints it before returning, so that it is
    // seen while the program goes on starting without running its event loop.
    void ShowNow();

protected:
    void paintEvent(QPaintEvent* event) override;
};
