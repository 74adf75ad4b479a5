#pragma once
// Mouse, wheel and key events for the widget kit's tests, sent through the
// application object with the buttons held stated explicitly, and the frame
// step between them.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace kit {

// Lets queued work (repaints, deferred deletes, timers due) run.
inline void step()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, at, w->mapToGlobal(at.toPoint()), button, held, modifiers);
    QApplication::sendEvent(w, &event);
    step();
}

// A press of button; held is every button down after the press.
inline void press(QWidget* w, QPointF at, Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons held = {},
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    mouse(w, QEvent::MouseButtonPress, at, button, held | button, modifiers);
}

inline void move(QWidget* w, QPointF at, Qt::MouseButtons held = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    mouse(w, QEvent::MouseMove, at, Qt::NoButton, held, modifiers);
}

// A release of button; held is every button still down after it.
inline void release(QWidget* w, QPointF at, Qt::MouseButton button = Qt::LeftButton, Qt::MouseButtons held = {},
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    mouse(w, QEvent::MouseButtonRelease, at, button, held, modifiers);
}

inline void click(QWidget* w, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    press(w, at, button);
    release(w, at, button);
}

// One wheel event of delta eighths of a degree; returns whether it was accepted.
inline bool wheel(QWidget* w, QPointF at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent event(at, w->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    event.setAccepted(false);
    QApplication::sendEvent(w, &event);
    step();
    return event.isAccepted();
}

inline void key(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent pressEvent(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &pressEvent);
    QKeyEvent releaseEvent(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &releaseEvent);
    step();
}

} // namespace kit
