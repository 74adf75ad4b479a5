#pragma once
// The live picture of a tool slot: the slot's tool rendered with the
// current render settings through one 128 x 128 off-screen visual shared by
// every preview, the brush alpha image, or the icon of the drawing kind
// while the main slot holds a template to draw. Draws only when handed
// something new and keeps its picture in between. GUI thread only.
#include "Scene/InstanceList.h"
#include "Viewport/Camera.h"

#include <QOpenGLWidget>

namespace tam {

class Texture;
class Tool;

class GLToolWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    GLToolWidget(bool large, bool textureMode);
    ~GLToolWidget() override;

    void setTool(Tool* tool, const Camera& view, bool drawIcon);
    void setTexture(Texture* texture, const Camera& view);

    // The icon shown for a creation kind in draw-template state.
    static QString drawIconPath(int kind);

    unsigned VertexArray = 0;
    InstanceList Instances;
    Tool* PreviewTool = nullptr;
    Texture* PreviewTexture = nullptr;
    bool ViewportStale = true;
    int ViewportWidth = 0;
    int ViewportHeight = 0;
    bool NeedsDraw = true;
    bool DrawIcon = false;
    bool TextureMode;
    Camera View;

Q_SIGNALS:
    void finished_draw();

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    void readViewport();
    void drawTexture();
    void drawIcon();
    // false when the main context could not be made current.
    bool drawTool();
};

} // namespace tam
