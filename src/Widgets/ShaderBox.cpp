/*
 * Edits one shader layer live: the controls write straight into the layer, and compiles are
 * requested by setting flags on it. Body edits reach the layer through ShaderChanged, and saving
 * writes the layer; loading a layer file goes the other way and refills the widgets from it. The
 * read-only header is generated from the layer for the current render style, and its length shifts
 * the body's line numbers. Compile messages and texture choices come back as signals of the shared
 * Communicate hub. The layer has to outlive the editor, whose destructor still writes to it.
 */
#include "Widgets/ShaderBox.h"

#include "OpenGL/Rendering.h"
#include "OpenGL/ShaderLayer.h"
#include "OpenGL/TextureManager.h"
#include "Scene/Communicate.h"
#include "Widgets/AssetList.h"
#include "Widgets/CodeEditor.h"
#include "Widgets/FileChooser.h"
#include "Widgets/Popups.h"
#include "Widgets/Prompts.h"
#include "Widgets/SmallWidgets.h"
#include "io/Settings.h"
#include "util/Log.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tam {

namespace {

const char* const kFilter = "All (*.xml *.glsl);;Shader Layer (*.xml);;GLSL (*.glsl)";
const char* const kEditorStyle = "QWidget { background-color: #222; }";

// Returns a reference to the global setting itself, so folder reads it and rememberFolder assigns
// through it. Any category other than sfPre and sfPost uses the final-shader folder.
std::string& categoryFolder(ShaderFolder category)
{
    switch (category) {
    case ShaderFolder::sfPre:
        return PreShadersFolder;
    case ShaderFolder::sfPost:
        return PostShadersFolder;
    default:
        return FinalShadersFolder;
    }
}

RenderStyle currentStyle()
{
    return Rendering::instance().RenderStyle;
}

void reportFailedSave(const QString& file)
{
    logLine(QStringLiteral("The shader layer could not be saved to ") + file + QLatin1Char('.'), LogLevel::Error);
}

} // namespace

// Controls are set from the layer before they are connected, so that showing its state does not
// count as a user's change. The header is filled before the body is made, because its block count
// is the body's line offset, and the compile is requested last, once the message receivers are
// connected. Either button passed in may be null or be destroyed while the editor is open, hence
// the guarded pointers.
ShaderBox::ShaderBox(ShaderLayer* layer_, QAbstractButton* layerToggle, QAbstractButton* editButton,
                     ShaderFolder category_)
    : layer(layer_), category(category_)
{
    // 1. The layer reports its compiles while the editor is open.
    layer->ReportErrors = true;
    const QPointer<QAbstractButton> edit(editButton);
    connect(this, &ShaderBox::textChanged, this, [edit](bool empty) {
        if (edit)
            edit->setText(empty ? QStringLiteral("{}") : QStringLiteral("{..}"));
    });

    // 2. Frame.
    setMinimumSize(700, 700);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    setStyleSheet(
        QStringLiteral("QToolButton, QToolButton:hover, QToolButton:selected, QToolButton:pressed { border: none; }"));

    // 3. The button row.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttonOnOff = toolButton(":/Icons/ico_onoff.png", QString(), nullptr);
    buttonOnOff->setCheckable(true);
    buttonOnOff->setChecked(layerToggle && layerToggle->isChecked());
    const QPointer<QAbstractButton> toggle(layerToggle);
    connect(buttonOnOff, &QToolButton::pressed, this, [toggle] {
        if (toggle)
            toggle->click();
    });
    QToolButton* newButton = toolButton(":/Icons/ico_new.png", QStringLiteral("New"), "Ctrl+N");
    connect(newButton, &QToolButton::pressed, this, &ShaderBox::ShaderNew);
    QToolButton* openButton = toolButton(":/Icons/ico_open.png", QStringLiteral("Open"), "Ctrl+O");
    connect(openButton, &QToolButton::pressed, this, &ShaderBox::ShaderOpen);
    QToolButton* saveButton = toolButton(":/Icons/ico_save.png", QStringLiteral("Save"), "Ctrl+S");
    connect(saveButton, &QToolButton::pressed, this, &ShaderBox::ShaderSave);
    buttonCompile = toolButton(":/Icons/ico_play.png", QStringLiteral("Compile"), "F5");
    connect(buttonCompile, &QToolButton::clicked, this, [this] { layer->CompileRequested = true; });
    buttonAutoCompile = toolButton(":/Icons/ico_loop.png", QStringLiteral("Auto Compile"), nullptr);
    buttonAutoCompile->setCheckable(true);
    buttonAutoCompile->setChecked(layer->AutoCompile);
    // Compile serves only while the layer is not compiled on every change.
    buttonCompile->setEnabled(!layer->AutoCompile);
    connect(buttonAutoCompile, &QToolButton::clicked, this, [this](bool v) {
        layer->AutoCompile = v;
        buttonCompile->setEnabled(!v);
    });
    buttonDepthWrite = new QPushButton(QStringLiteral("DepthWrite"));
    buttonDepthWrite->setCheckable(true);
    buttonDepthWrite->setChecked(layer->DepthWrite);
    connect(buttonDepthWrite, &QPushButton::pressed, this, &ShaderBox::DepthMask);
    for (QWidget* w : std::initializer_list<QWidget*>{buttonOnOff, newButton, openButton, saveButton, buttonCompile,
                                                      buttonAutoCompile, buttonDepthWrite})
        buttons->addWidget(w);
    comboStencil = new FlatComboBox({QStringLiteral("Stencil All"), QStringLiteral("Stencil Background"),
                                     QStringLiteral("Stencil Content"), QStringLiteral("Stencil Layer"),
                                     QStringLiteral("Stencil Scene")},
                                    layer->Stencil);
    comboStencil->setFixedWidth(150);
    // Matched by name at run time: renaming the Stencil slot or changing its parameter still
    // compiles but breaks this link.
    connect(comboStencil, SIGNAL(currentIndexChanged(int)), this, SLOT(Stencil(int)));
    buttons->addWidget(comboStencil);
    buttons->addStretch();
    outer->addLayout(buttons);

    // 4. The header row: the generated header and the texture inputs.
    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(6);
    headerRow->setContentsMargins(0, 0, 0, 0);
    editorHeader = new CodeEditor(0, this);
    editorHeader->setStyleSheet(QString::fromLatin1(kEditorStyle));
    editorHeader->setTabStopDistance(30);
    editorHeader->setReadOnly(true);
    editorHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    editorHeader->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editorHeader->setFixedHeight(180);
    editorHeader->setPlainText(layer->source(currentStyle()));
    headerRow->addWidget(editorHeader);
    auto* scroll = new QScrollArea;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setFixedHeight(180);
    scroll->setStyleSheet(QStringLiteral("QWidget { background-color: #222; } "));
    auto* rows = new QWidget;
    rows->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    textureRows = new QFormLayout(rows);
    textureRows->setSpacing(0);
    textureRows->setContentsMargins(3, 3, 3, 3);
    scroll->setWidget(rows);
    scroll->setWidgetResizable(true);
    headerRow->addWidget(scroll);
    outer->addLayout(headerRow);
    rebuildTextureRows();

    // 5. The body; connected only once filled, so filling is no change.
    editorBody = new CodeEditor(editorHeader->blockCount(), this);
    editorBody->setStyleSheet(QString::fromLatin1(kEditorStyle));
    editorBody->setTabChangesFocus(false);
    editorBody->setTabStopDistance(30);
    editorBody->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    editorBody->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editorBody->setPlainText(layer->Source);
    connect(editorBody, &QPlainTextEdit::textChanged, this, &ShaderBox::ShaderChanged);
    outer->addWidget(editorBody);

    // 6. The messages.
    messages = new QPlainTextEdit;
    messages->setStyleSheet(QString::fromLatin1(kEditorStyle));
    messages->setReadOnly(true);
    messages->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    messages->setFixedHeight(100);
    outer->addWidget(messages);
    Communicate& hub = Communicate::instance();
    connect(&hub, &Communicate::ShaderMessage, messages, &QPlainTextEdit::setPlainText);
    connect(&hub, &Communicate::ShaderMessage, this, &ShaderBox::ShaderMessage);

    // 7. The next frame compiles the layer and reports here.
    layer->CompileRequested = true;
    layer->Dirty = true;
}

ShaderBox::~ShaderBox()
{
    layer->ReportErrors = false;
}

// An empty tool tip or a null shortcut leaves that property unset. The button has no parent until
// its row is attached to the editor's layout.
QToolButton* ShaderBox::toolButton(const char* icon, const QString& toolTip, const char* shortcut)
{
    auto* button = new QToolButton;
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(24, 24));
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    if (shortcut)
        button->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    return button;
}

QString ShaderBox::folder() const
{
    return QString::fromStdString(categoryFolder(category));
}

void ShaderBox::rememberFolder(const QString& file)
{
    // Assigned before saveSettings, which takes no argument and can see the folder only through
    // the global.
    categoryFolder(category) = QFileInfo(file).absolutePath().toStdString();
    saveSettings();
}

// Needed after a change that alters the generated header, such as a loaded layer or another
// texture. A header of 40 text blocks gives the body an offset of 40. Assigning that field
// repaints nothing by itself, so the body and its number area are updated explicitly.
void ShaderBox::showHeader()
{
    editorHeader->setPlainText(layer->source(currentStyle()));
    editorBody->lineNumberOffset = editorHeader->blockCount();
    editorBody->viewport()->update();
    editorBody->lineNumberArea->update();
}

// Runs for typed text and for text set by code, so New and Open reach the layer through here too.
// The signal is sent after the update and carries true for an empty source, which turns the edit
// button's label to {}.
void ShaderBox::ShaderChanged()
{
    layer->setSource(editorBody->toPlainText());
    Q_EMIT textChanged(layer->Source.isEmpty());
}

// Tells whether the body may be replaced. An empty body and the answer No allow it, Cancel
// refuses. Yes passes on the result of ShaderSave, so a cancelled file choice or a failed write
// also keeps the current text.
bool ShaderBox::Backup()
{
    if (editorBody->toPlainText().isEmpty())
        return true;
    QuestionPrompt prompt;
    prompt.parent = this;
    prompt.title = QStringLiteral("Tamvoral");
    prompt.text = QStringLiteral("Save current shader?");
    prompt.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    switch (askQuestion(prompt)) {
    case QMessageBox::Yes:
        // The body goes only once it is on disk.
        return ShaderSave();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

// Replaces just the body; the layer's textures, stencil and depth setting stay as they are.
void ShaderBox::ShaderNew()
{
    if (Backup())
        editorBody->setPlainText(QStringLiteral("void main()\n{\n\t\n}"));
}

void ShaderBox::ShaderOpen()
{
    FileRequest request;
    request.kind = FileDialogKind::Open;
    request.parent = this;
    request.caption = QStringLiteral("Open Shader Layer");
    request.folder = folder();
    request.filter = QString::fromLatin1(kFilter);
    const QString file = chooseFile(request);
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    rememberFolder(file);
    // Lower-cased, so Glow.GLSL counts as glsl. Another suffix loads nothing, though its folder is
    // already remembered.
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QLatin1String("xml")) {
        layer->load(file.toStdString());
        // After load, the widgets are refilled from the layer. Setting the body or a different
        // stencil index fires the change signals, which store the shown values in the layer again;
        // setChecked does not emit pressed, so DepthMask does not invert the loaded value.
        showHeader();
        editorBody->setPlainText(layer->Source);
        buttonDepthWrite->setChecked(layer->DepthWrite);
        comboStencil->setCurrentIndex(layer->Stencil);
        rebuildTextureRows();
    } else if (suffix == QLatin1String("glsl")) {
        QString text;
        if (ShaderLayer::readSource(file.toStdString(), text))
            editorBody->setPlainText(text);
        else
            logLine(QStringLiteral("The shader file ") + file + QStringLiteral(" cannot be read."), LogLevel::Error);
    }
}

// True only when the file was written; false covers a cancelled choice and a failed write alike,
// and only the latter is logged.
bool ShaderBox::ShaderSave()
{
    FileRequest request;
    request.kind = FileDialogKind::Save;
    request.parent = this;
    request.caption = QStringLiteral("Save Shader Layer");
    request.folder = folder();
    request.filter = QString::fromLatin1(kFilter);
    QString file = chooseFile(request);
    if (file.isEmpty())
        return false;
    rememberFolder(file);
    const QString suffix = QFileInfo(file).suffix().toLower();
    bool written = false;
    if (suffix == QLatin1String("glsl")) {
        written = layer->saveSource(file.toStdString());
    } else {
        // A name without the xml suffix gets it appended: glow becomes glow.xml, and glow.txt
        // becomes glow.txt.xml.
        if (suffix != QLatin1String("xml"))
            file += QStringLiteral(".xml");
        written = layer->save(file.toStdString());
    }
    if (!written)
        reportFailedSave(file);
    return written;
}

void ShaderBox::Stencil(int v)
{
    layer->Stencil = v;
}

// Called on pressed, when the button's checked state has not changed yet, so the layer's own value
// is inverted instead of reading the button.
void ShaderBox::DepthMask()
{
    layer->DepthWrite = !layer->DepthWrite;
}

void ShaderBox::ShaderMessage(const QString& message)
{
    // An empty message turns the box green and any text turns it red; a separate connection fills
    // in the text.
    messages->setStyleSheet(message.isEmpty() ? QStringLiteral("QWidget { background-color: #272; }")
                                              : QStringLiteral("QWidget { background-color: #722; }"));
}

// Builds the eight rows anew from the layer. A filled slot shows the file name and keeps the whole
// cache key as its tool tip: maps/noise.png appears as noise.png. Slots that are empty or past the
// end of Textures show two dots.
void ShaderBox::rebuildTextureRows()
{
    while (textureRows->rowCount() > 0)
        textureRows->removeRow(0);
    for (int i = 0; i < 8; ++i) {
        QString key;
        if (std::size_t(i) < layer->Textures.size() && layer->Textures[std::size_t(i)]) {
            const Texture* texture = layer->Textures[std::size_t(i)].get();
            // The slot gives only the texture, so its key is found by comparing addresses through
            // the cache.
            for (const auto& entry : TextureManager::instance().cache)
                if (entry.second.get() == texture) {
                    key = QString::fromStdString(entry.first);
                    break;
                }
        }
        const bool filled = std::size_t(i) < layer->Textures.size() && layer->Textures[std::size_t(i)];
        auto* button = new QPushButton(filled ? QFileInfo(key).fileName() : QStringLiteral(".."));
        button->setToolTip(filled ? key : QStringLiteral("Select"));
        button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        connect(button, &QPushButton::pressed, this, [this, i, button] { chooseTexture(i, button); });
        textureRows->addRow(QStringLiteral("iTex") + QString::number(i) + QStringLiteral(": "), button);
    }
}

// Connects before opening the chooser, because showWidgetDialog returns only once the dialog has
// ended. The direct connection handles the choice inside the emitting call, while the dialog is
// still running.
void ShaderBox::chooseTexture(int i, QPushButton* button)
{
    Communicate& hub = Communicate::instance();
    const QMetaObject::Connection answer = connect(
        &hub, &Communicate::SendStrings, this,
        [this, i, button](const QStringList& strings) { onTextureChosen(i, button, strings); }, Qt::DirectConnection);
    showWidgetDialog(new AssetList<TextureManager>(&TextureManager::instance()), QString());
    // A chooser closed by its frame answers nothing: the hand-over ends here.
    disconnect(answer);
}

// Takes one answer: strings[0] becomes the button text and strings[1] the key for the texture
// lookup. Fewer than two strings, or an index past the end of Textures, leaves the layer
// unchanged.
void ShaderBox::onTextureChosen(int i, QPushButton* button, const QStringList& strings)
{
    if (strings.size() >= 2 && std::size_t(i) < layer->Textures.size()) {
        button->setText(strings[0]);
        button->setToolTip(strings[1]);
        layer->Textures[std::size_t(i)] = TextureManager::instance().find(strings[1].toStdString());
        showHeader();
    }
    // The null receiver drops every connection to SendStrings, including those made elsewhere, so
    // each wait for an answer has to connect anew.
    disconnect(&Communicate::instance(), &Communicate::SendStrings, nullptr, nullptr);
}

} // namespace tam
