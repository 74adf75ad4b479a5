#pragma once
#include <QOpenGLWidget>

class QAction;

// The 3D viewport: an OpenGL 3.3 core widget in whose context every GPU
// object of the application lives.
class GLWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit GLWidget(QWidget* parent = nullptr);
    ~GLWidget() override;

    QAction* UndoAction = nullptr;
    QAction* RedoAction = nullptr;

Q_SIGNALS:
    // The view's interaction state changed between idle (false) and busy (true).
    void setInAction(bool InAction);

protected:
    void initializeGL() override;
    void paintGL() override;
};
