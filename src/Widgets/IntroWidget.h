#pragma once
// The start screen: a row of seven picture tiles, each of which only emits
// its signal (on the press, with any button); the main window does the work.
// The first start screen of a run shows the header picture above the tiles.
#include <QWidget>

class IntroWidget : public QWidget {
    Q_OBJECT
public:
    explicit IntroWidget(QWidget* parent);

    // The next start screen built is the first of the run.
    static bool FirstScreen;

Q_SIGNALS:
    void emptyScene();
    void saveFile();
    void openFile();
    void recentFiles();
    void startSculpt();
    void pbrTest();
    void shaderLayersTest();
};
