#pragma once
#include "Scene/Material.h"
#include "memory/Singleton.h"
#include "util/Log.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <string>

namespace tam {
class Tool;
}

// The signal hub: code without a pointer to the main window (scene, history,
// view, background jobs, panels) reaches it through these signals. Jobs emit
// from their own thread; receivers connected with automatic delivery then run
// on the GUI thread. Code below the scene reaches it through util/Log.h.
class Communicate : public QObject, public tam::Singleton<Communicate>, private tam::LogReceiver {
    Q_OBJECT
public:
    // When set, the next log line that honours it is dropped and the flag
    // cleared. Loads on worker threads test it too, so exactly one line is
    // dropped however many threads log at once.
    std::atomic<bool> MuteNextLog{false};

    // Emits LogInfo unless MuteNextLog is set, in which case it clears the
    // flag instead. Returns whether the line was emitted.
    bool logUnlessMuted(const QString& text, int info0_warning1_error2);

Q_SIGNALS:
    void SetBrushProperties();
    void DoneThread(void* data, int thread_command);
    void BlockAllActions(bool v, std::string name);
    void BlockAllActions(bool v);
    void UndoPop();
    void signalUpdateViews();
    void SetRenderStyle();
    void signalClosePopup();
    void openMenu(tam::Tool*);
    void sendMaterial(tam::Material, int);
    void sendMask(int);
    void sendFloat(float);
    void pick(bool);
    void unpick();
    void historyGroup(int steps);
    void historyUpdate();
    void historyPop();
    void historyPopFront();
    void updateToolDrawing();
    void setArrayType(int);
    void beginProgress(QString Title, int Levels);
    void setProgress(int Value);
    void setMaterial();
    void changeMaterialObjects(tam::Material);
    void changeRotationMultiplicityObjects(float);
    void sendIntValue(int new_value);
    void ArrayType(int);
    void LogInfo(QString, int info0_warning1_error2);
    void LogPopup(bool);
    void ShaderMessage(QString error_message);
    void SendStrings(QStringList strings);
    void UpdateUIBrushSize();
    void UpdateUIBrushStrength();
    void UpdateUIBrushFalloff();
    void UpdateUIBrushElevation();

public Q_SLOTS:
    void slotClosePopup();

private:
    friend class tam::Singleton<Communicate>;
    Communicate();
    ~Communicate() override;

    bool logLine(const QString& text, tam::LogLevel level) override;
    void shaderMessage(const QString& text) override;
    void renderingChanged() override;
};

Q_DECLARE_METATYPE(tam::Material)
Q_DECLARE_METATYPE(std::string)
