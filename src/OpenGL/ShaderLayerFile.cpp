// The shader-layer file: an XML document with the root
// "Tamvoral_Shader_Layer", and the plain GLSL file of the user's code.
#include "util/Log.h"
#include "OpenGL/ShaderLayer.h"
#include "OpenGL/TextureManager.h"
#include "io/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <tinyxml2.h>

namespace tam {

namespace {

const char* const kRoot = "Tamvoral_Shader_Layer";

// A decimal attribute; anything that is not a number reads as 0.
int decimalAttribute(const tinyxml2::XMLElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    if (!text)
        return 0;
    bool ok = false;
    const int value = QString::fromUtf8(text).trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// The file name under which the texture cache holds t; empty when it does not.
std::string cachedPath(const Texture* t)
{
    for (const auto& entry : TextureManager::instance().cache)
        if (entry.second.get() == t)
            return entry.first;
    return std::string();
}

void warn(const QString& text)
{
    logLine(text, LogLevel::Warning);
}

bool writeWhole(const std::string& path, const QByteArray& bytes)
{
    // The old file stays until the new one is complete.
    SafeSave save(path);
    QFile file(QString::fromStdString(save.temporaryPath()));
    if (save.temporaryPath().empty() || !file.open(QIODevice::WriteOnly))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError && save.commit();
}

} // namespace

bool ShaderLayer::save(const std::string& path) const
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement(kRoot);
    document.InsertEndChild(root);
    const auto child = [&](const char* name, const char* attribute, const char* value) {
        tinyxml2::XMLElement* e = document.NewElement(name);
        e->SetAttribute(attribute, value);
        root->InsertEndChild(e);
    };
    child("Version", "value", std::to_string(FileVersion).c_str());
    child("Depth", "write", DepthWrite ? "1" : "0");
    child("Stencil", "test", std::to_string(Stencil).c_str());
    const QByteArray code = Source.toUtf8();
    child("Fragment_Shader", "text", code.constData());

    // Texture paths are kept relative to the layer file taken as a folder, so
    // that a texture beside the file reads "../" and its name.
    const QDir base(QFileInfo(QString::fromStdString(path)).absoluteFilePath());
    for (size_t i = 0; i < Textures.size() && i < 8; ++i) {
        if (!Textures[i])
            continue;
        const std::string file = cachedPath(Textures[i].get());
        QString relative;
        if (!file.empty())
            relative = base.relativeFilePath(QFileInfo(QString::fromStdString(file)).absoluteFilePath());
        const std::string name = "iTex" + std::to_string(i);
        child(name.c_str(), "path", relative.toUtf8().constData());
    }

    tinyxml2::XMLPrinter printer(nullptr, false);
    document.Print(&printer);
    QByteArray xml(printer.CStr(), printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0);
    // The printer writes carriage returns raw, and a reader turns raw ones into
    // line feeds (or drops them): as character references they come back as
    // written, so a lone one cannot join a line comment with the next line.
    // Only attribute values can hold one.
    xml.replace('\r', "&#13;");
    return writeWhole(path, xml);
}

bool ShaderLayer::load(const std::string& path)
{
    const QString name = QString::fromStdString(path);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return false;

    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(bytes.constData(), size_t(bytes.size())) != tinyxml2::XML_SUCCESS) {
        warn(QStringLiteral("The shader layer file ") + name + QStringLiteral(" cannot be read: ") +
             QString::fromUtf8(document.ErrorStr()));
        return false;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement(kRoot);
    if (!root) {
        warn(QStringLiteral("The file ") + name + QStringLiteral(" is not a shader layer file."));
        return false;
    }

    if (const tinyxml2::XMLElement* e = root->FirstChildElement("Version"))
        (void)decimalAttribute(e, "value");
    if (const tinyxml2::XMLElement* e = root->FirstChildElement("Fragment_Shader")) {
        const char* text = e->Attribute("text");
        Source = text ? QString::fromUtf8(text) : QString();
    }
    if (const tinyxml2::XMLElement* e = root->FirstChildElement("Depth"))
        DepthWrite = decimalAttribute(e, "write") != 0;
    if (const tinyxml2::XMLElement* e = root->FirstChildElement("Stencil"))
        Stencil = decimalAttribute(e, "test");

    for (int i = 0; i < 8; ++i) {
        const std::string tag = "iTex" + std::to_string(i);
        const tinyxml2::XMLElement* e = root->FirstChildElement(tag.c_str());
        if (!e)
            continue;
        const char* attribute = e->Attribute("path");
        const QString relative = attribute ? QString::fromUtf8(attribute) : QString();
        // The layer file's path is the folder the stored path starts from;
        // ".." is resolved on the text first, as that "folder" is a file.
        const QString joined = QDir::cleanPath(name + QLatin1Char('/') + relative);
        const QString canonical = relative.isEmpty() ? QString() : QFileInfo(joined).canonicalFilePath();
        Shared<Texture> texture;
        if (!canonical.isEmpty() && QFileInfo(canonical).isFile())
            texture = TextureManager::instance().load(canonical.toStdString(), GL_CLAMP_TO_EDGE, GL_LINEAR);
        if (!texture) {
            warn(QStringLiteral("Shader layer ") + name + QStringLiteral(": the texture of iTex") + QString::number(i) +
                 QStringLiteral(" (\"") + relative +
                 QStringLiteral("\") cannot be loaded; the input keeps its texture."));
            continue;
        }
        if (size_t(i) < Textures.size())
            Textures[size_t(i)] = texture;
    }
    return true;
}

bool ShaderLayer::saveSource(const std::string& path) const
{
    return writeWhole(path, Source.toUtf8());
}

bool ShaderLayer::readSource(const std::string& path, QString& text)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

} // namespace tam
