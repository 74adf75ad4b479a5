#pragma once
// The editor of one user shader layer: the generated header (read-only),
// the editable body, the compile messages, the layer's switches and its
// eight texture inputs, and the layer files. It edits the layer in place.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class CodeEditor;
class FlatComboBox;
class QAbstractButton;
class QFormLayout;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace tam {

class ShaderLayer;
enum class ShaderFolder : int;

class ShaderBox : public QWidget {
    Q_OBJECT
public:
    // layerToggle and editButton are the layer's on/off and "{}" buttons of
    // the render panel; category picks the folder of the dialogs.
    ShaderBox(ShaderLayer* layer, QAbstractButton* layerToggle, QAbstractButton* editButton, ShaderFolder category);
    ~ShaderBox() override;

    CodeEditor* editorHeader = nullptr;
    CodeEditor* editorBody = nullptr;
    QPlainTextEdit* messages = nullptr;
    ShaderLayer* layer = nullptr;
    QPushButton* buttonDepthWrite = nullptr;
    FlatComboBox* comboStencil = nullptr;
    QFormLayout* textureRows = nullptr;
    ShaderFolder category;
    QToolButton* buttonOnOff = nullptr;
    QToolButton* buttonCompile = nullptr;
    QToolButton* buttonAutoCompile = nullptr;

    void rebuildTextureRows();
    // A texture row's button: asks the texture chooser for input i.
    void chooseTexture(int i, QPushButton* button);
    // The chooser's answer for input i: (file name, cache key), or empty.
    void onTextureChosen(int i, QPushButton* button, const QStringList& strings);

Q_SIGNALS:
    void textChanged(bool empty);

public Q_SLOTS:
    // Before the body is replaced: offers to save it. false when the person
    // cancelled, or chose to save and no file was written.
    bool Backup();
    void ShaderChanged();
    void ShaderNew();
    void ShaderOpen();
    // Asks for a file and writes the layer (or its body alone, as ".glsl");
    // whether a file was written.
    bool ShaderSave();
    void Stencil(int v);
    void DepthMask();
    void ShaderMessage(const QString& message);

private:
    QString folder() const;
    void rememberFolder(const QString& file);
    // The header for the current render style, and the body's numbering
    // continuing it.
    void showHeader();
    QToolButton* toolButton(const char* icon, const QString& toolTip, const char* shortcut);
};

} // namespace tam
