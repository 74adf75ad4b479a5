#pragma once
#include "io/Settings.h"

#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

class QAction;

namespace tam {
class GLView;
}

// The frame-rate cap, CAP_FPS and FPS_MAX, lives with the settings: with the
// cap on, a timer paces the frames at FPS_MAX; otherwise each frame requests
// the next at once. Either way a frame is drawn only when it can differ from
// the last one: after input, a setting or a finished job (a few frames each,
// for the picks and hover that follow), or while the view wants frames
// (GLView::wantsFrames). Meanwhile the timer only looks whether one is due.

// The 3D viewport: an OpenGL 3.3 core widget in whose context every GPU
// object of the application lives. Its paintGL is the program's main loop:
// it measures the frame, steps and renders the view, shows the image and
// schedules the next frame. Mouse, wheel and tablet events only record what
// they report (tam::mouseState, the view's pen state); the view polls them.
class GLWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    // The hint lines of the status bar.
    static const QString ShortHint;
    static const QString DrawHint;

    explicit GLWidget(QWidget* parent = nullptr);
    ~GLWidget() override;

    QTimer Timer;
    // Frames still to draw for the last input, setting or job that arrived.
    int FramesAsked = 0;
    static constexpr int FramesPerChange = 3;
    // Frame durations of the last FrameCount frames, in seconds.
    int FrameCount = 10;
    std::vector<double> FrameTimes;
    int FrameIndex = 0;
    unsigned VAO = 0;
    QElapsedTimer Clock;
    double TotalTime = 0.0;
    QAction* UndoAction = nullptr;
    QAction* RedoAction = nullptr;
    tam::GLView* View = nullptr;
    bool LastInAction = false;
    // The pixel size must be read again on the next frame.
    bool Resized = true;
    int ViewportWidth = 1;
    int ViewportHeight = 1;
    // Device pixels per widget unit.
    float ScaleFactor = 1.0f;
    // The frames poll the buttons, and a click can begin and end between two
    // of them: a release that comes before a frame saw its press waits for
    // the frame after.
    bool PressUnpolled = false;
    struct ButtonRecord {
        float X = 0, Y = 0;
        Qt::MouseButtons Buttons;
    };
    std::optional<ButtonRecord> HeldRelease;

    // The "Hi-res" action: renders at scale (1 or 2) times the pixel size,
    // keeping the brush, the pan and the depth limits in step.
    void setRenderScale(float scale);
    // The pointer as the view last saw it, in this widget's own units: the
    // view works in pixels of its image, which Hi-res and the screen's
    // density make larger than the units windows are placed in.
    QPoint pointerInWidget() const;
    // Shows text as the status tip, with tabs widening its gaps.
    void setHint(const QString& text);
    // Whether the next tick of the frame timer draws a frame.
    bool frameWanted() const;
    // Something the view reads once a frame changed: the next frames show it.
    void askFrames() { FramesAsked = FramesPerChange; }

Q_SIGNALS:
    // The view's interaction state changed between idle (false) and busy (true).
    void setInAction(bool InAction);

public Q_SLOTS:
    void setCAP_FPS(bool v);
    void setFPS_MAX(float v);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // Every input, queued call (a job's end) or action change in the
    // application asks for frames.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Position and render scale: widget units to pixels of the view's image.
    float inputScale() const;
    void pollCursor();
    ButtonRecord buttonRecord(const QMouseEvent* event) const;
    static void recordButtons(const ButtonRecord& record);
    // After a frame polled the buttons: the release it must still see.
    void releaseHeldButtons();
    void frameTick();
};
