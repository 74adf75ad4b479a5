// The shader-layer files on arbitrary bytes. The first byte chooses the
// file: even for the layer file (XML), odd for a plain GLSL file. Whatever a
// layer file gives must come back unchanged from a save and a reload: the
// code byte for byte, the settings and the texture inputs.
#include "OpenGL/ShaderLayer.h"
#include "OpenGL/TextureManager.h"

#include <QFile>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir* folder = nullptr;

std::string fileIn(const char* name, const uint8_t* data, size_t size)
{
    const QString path = folder->filePath(QLatin1String(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path.toStdString();
}

void expect(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

void layerFile(const uint8_t* data, size_t size)
{
    tam::ShaderLayer layer{QString()};
    if (!layer.load(fileIn("layer.xml", data, size)))
        return;
    const std::string again = folder->filePath(QStringLiteral("again.xml")).toStdString();
    expect(layer.save(again), "a loaded layer cannot be saved");
    tam::ShaderLayer reloaded{QString()};
    expect(reloaded.load(again), "a saved layer cannot be loaded");
    expect(reloaded.Source == layer.Source, "the code changed on a save and reload");
    expect(reloaded.DepthWrite == layer.DepthWrite && reloaded.Stencil == layer.Stencil,
           "the settings changed on a save and reload");
    for (size_t i = 0; i < layer.Textures.size(); ++i)
        expect(reloaded.Textures[i].get() == layer.Textures[i].get(), "a texture input changed on a save and reload");
}

void glslFile(const uint8_t* data, size_t size)
{
    QString text;
    expect(tam::ShaderLayer::readSource(fileIn("code.glsl", data, size), text), "a GLSL file cannot be read");
    tam::ShaderLayer layer{QString()};
    layer.Source = text;
    const std::string again = folder->filePath(QStringLiteral("again.glsl")).toStdString();
    expect(layer.saveSource(again), "GLSL code cannot be saved");
    QString back;
    expect(tam::ShaderLayer::readSource(again, back) && back == text, "GLSL code changed on a save and reload");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Texture inputs are images read through the format plugins.
    static QCoreApplication app(*argc, *argv);
    // Texture paths are relative to the layer file: a folder of its own keeps
    // the inputs from reaching files of the machine by a short path.
    static QTemporaryDir dir;
    folder = &dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1)
        glslFile(data + 1, size - 1);
    else
        layerFile(data + 1, size - 1);
    tam::TextureManager::instance().cache.clear();
    return 0;
}
