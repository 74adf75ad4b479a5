/*
 * Builds the start screen from clickable pictures and passes each picture's trigger on as one of
 * the widget's own signals. The tiles go into a row whose first two columns hold two tiles each;
 * the static FirstScreen then decides whether that row is the whole layout or sits below a header
 * picture.
 */
#include "Widgets/IntroWidget.h"

#include "Widgets/SmallWidgets.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

bool IntroWidget::FirstScreen = true;

IntroWidget::IntroWidget(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // Takes the signal as a member pointer, so one helper serves every tile. The inner lambda
    // copies the pointer because it runs long after this call has returned.
    const auto tile = [this](const char* picture, const char* toolTip, void (IntroWidget::*signal)()) {
        auto* image = new ImageWidget(this, QString::fromLatin1(picture), QString::fromLatin1(toolTip), true);
        connect(image, &ImageWidget::triggered, this, [this, signal] { Q_EMIT(this->*signal)(); });
        return image;
    };

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->setContentsMargins(6, 6, 6, 6);
    auto* first = new QVBoxLayout;
    first->setSpacing(6);
    first->setContentsMargins(0, 0, 0, 0);
    row->addLayout(first);
    first->addWidget(tile(":/Images/Images/start_empty_scene.jpg", "Empty", &IntroWidget::emptyScene));
    first->addWidget(tile(":/Images/Images/start_save_file.jpg", "Save as", &IntroWidget::saveFile));
    auto* second = new QVBoxLayout;
    second->setSpacing(6);
    second->setContentsMargins(0, 0, 0, 0);
    row->addLayout(second);
    second->addWidget(tile(":/Images/Images/start_open_file.jpg", "Open", &IntroWidget::openFile));
    second->addWidget(tile(":/Images/Images/start_recent.jpg", "Recent", &IntroWidget::recentFiles));
    second->addStretch(0);
    row->addWidget(tile(":/Images/Images/start_sculpt_sphere.jpg", "Sculpt sphere", &IntroWidget::startSculpt));
    row->addWidget(tile(":/Images/Images/start_render.jpg", "PBR test scene", &IntroWidget::pbrTest));
    row->addWidget(tile(":/Images/Images/start_shader_layers.jpg", "Shader Layers", &IntroWidget::shaderLayersTest));

    // A later screen installs the row directly. The form below is made with this as its parent,
    // which already installs it, so it must not be created on this path.
    if (!FirstScreen) {
        setLayout(row);
        return;
    }
    auto* form = new QFormLayout(this);
    form->setSpacing(0);
    form->setContentsMargins(0, 0, 0, 0);
    auto* fill = new QWidget;
    fill->setStyleSheet(QStringLiteral("QWidget { background-color: #000; }"));
    form->addRow(
        new Layout2(new ImageWidget(this, QStringLiteral(":/Icons/intro.png"), QString(), false), fill, 0, false));
    form->addRow(row);
    // Static, so the change holds for every IntroWidget built afterwards.
    FirstScreen = false;
}
