#!/usr/bin/env bash
# Fails when a file under src/ includes across a forbidden layer boundary,
# listing file:line, the include and the rule it breaks. The layers are
# one-way: the lower ones must build and test without the ones above them.
# Usage: scripts/check-layers.sh [root]   (root holds the src/ to check;
# the top of this tree by default)
set -euo pipefail

# ---------------------------------------------------------------------------
# The boundaries. Paths are extended regular expressions on the file's path
# below src/; includes are matched with their quotes or angle brackets.
# From the bottom up:
#   base         math/ memory/ util/ io/ platform/ image/ input/
#   geometry     meshes, curves, swept surfaces, deformer kernels, voxel
#                columns, Marching Cubes and booleans
#   GPU          OpenGL/: textures, frame buffers, programs, passes
#   scene        Scene/: the object tree, elements, files, history, the hub
#   viewport     Viewport/: the widget and the view that draws the scene
#   interaction  Interaction/: gestures and what finished gestures do
#   widgets      Widgets/: the panels and the widget kit
#   controller   MainWindow/ and the start-up files at the top of src/

# Geometry files. A new geometry folder is one more alternative here.
GEOMETRY_FILES='Scene/Elements/Mesh/|Scene/Elements/Curve/|Scene/Elements/Swept/|Deformers/|Voxel/|Booleans/'
GEOMETRY='"(Scene/Elements/(Mesh|Curve|Swept)/|Deformers/|Voxel/|Booleans/)'
# Headers of the GPU layer, including the scene's vertex buffers.
GPU='"OpenGL/|"Scene/(VertexBuffer|ElementDrawing|DrawUniforms)\.h"|<(QOpenGL|QtOpenGL|QtGui/qopengl|GL/)'
SCENE='"Scene/'
VIEWPORT='"Viewport/'
INTERACTION='"Interaction/'
# Our panels and widget kit; Qt's widget module is added below.
WIDGETS='"Widgets/'
CONTROLLER='"(MainWindow/|QApp\.h"|Startup\.h"|MessageHandler\.h")'

boundaries() {
    local above_scene="$VIEWPORT|$INTERACTION|$WIDGETS|$QT_WIDGETS|$CONTROLLER"
    # rule NAME FILES FORBIDDEN-INCLUDES
    rule "base layers (math, memory, util, io, platform, image, input) stay below geometry, GPU, scene and all above" \
        '^(math|memory|util|io|platform|image|input)/' "$GEOMETRY|$GPU|$SCENE|$above_scene"
    rule "geometry stays below GPU, viewport, interaction, widgets and controller, and reports through util/Log.h" \
        "^($GEOMETRY_FILES)" "$GPU|$above_scene|\"Scene/Communicate\\.h\""
    rule "the GPU layer stays below the scene" \
        '^OpenGL/' "$SCENE|$above_scene"
    rule "the scene stays below viewport, interaction, widgets and controller" \
        '^Scene/' "$above_scene"
    rule "the viewport stays below interaction, panels and controller" \
        '^Viewport/' "$INTERACTION|$WIDGETS|$CONTROLLER"
    rule "interaction stays below panels and controller" \
        '^Interaction/' "$WIDGETS|$CONTROLLER"
    rule "panels and widgets stay below the controller" \
        '^Widgets/' "$CONTROLLER"

    # exception FILES INCLUDES REASON
    exception '^Scene/Elements/Mesh/(Clay[A-Za-z]*|Cloth|ClothGL)\.(h|cpp)$' "$GPU" \
        "clay and cloth are sculpted on the graphics card: their records live in textures and their solvers are GLSL passes"
    exception '^Scene/Elements/Curve/Curve(Drawing|FrameTexture)\.cpp$' "$GPU" \
        "the curve's vertex buffer and frame texture are built and uploaded here, apart from the curve algorithms"
    exception '^OpenGL/(GLAtom|FBO)\.cpp$' '<QOpenGLWidget>' \
        "the context helpers make the viewport's context current, and Qt keeps that context (and its frame buffer) in the widget"
    exception '^Scene/Elements/Mesh/MeshVBO\.cpp$' '"Scene/VertexBuffer\.h"' \
        "the mesh's vertex buffers are built and uploaded here, apart from the mesh algorithms"
    exception '^Scene/Elements/Swept/SweptDrawing\.cpp$' '"Scene/VertexBuffer\.h"' \
        "the swept surface's vertex buffers are built and uploaded here, apart from the sweep itself"
}
# ---------------------------------------------------------------------------

root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
src="$root/src"
[ -d "$src" ] || {
    echo "check-layers: no src/ folder under $root" >&2
    exit 2
}

# Qt's widget module names its headers QFoo without a folder: list them.
qt_widgets="$(pkg-config --variable=includedir Qt5Widgets 2>/dev/null || true)/QtWidgets"
QT_WIDGETS='<QtWidgets'
if [ -d "$qt_widgets" ]; then
    names="$(find "$qt_widgets" -maxdepth 1 -name 'Q[A-Z]*' ! -name '*.h' -printf '%f\n' | paste -sd'|')"
    QT_WIDGETS="$QT_WIDGETS|<($names)>"
else
    QT_WIDGETS="$QT_WIDGETS|<Q[A-Za-z]*(Widget|Window|Dialog|Box|Button|Layout|Action|Application|Menu|MenuBar|Bar)>"
fi

rule_names=() rule_files=() rule_includes=()
exception_files=() exception_includes=()
rule() {
    rule_names+=("$1")
    rule_files+=("$2")
    rule_includes+=("$3")
}
exception() {
    exception_files+=("$1")
    exception_includes+=("$2")
}
boundaries

excepted() {
    local i
    for i in "${!exception_files[@]}"; do
        [[ $1 =~ ${exception_files[i]} && $2 =~ ${exception_includes[i]} ]] && return 0
    done
    return 1
}

found=0
while IFS= read -r line; do
    file="${line%%:*}"
    rest="${line#*:}"
    number="${rest%%:*}"
    text="${rest#*:}"
    [[ $text =~ \#[[:space:]]*include[[:space:]]*([\"\<][^\"\>]*[\"\>]) ]] || continue
    include="${BASH_REMATCH[1]}"
    path="${file#"$src"/}"
    for i in "${!rule_names[@]}"; do
        if [[ $path =~ ${rule_files[i]} && $include =~ ${rule_includes[i]} ]] && ! excepted "$path" "$include"; then
            echo "src/$path:$number: $include: ${rule_names[i]}"
            found=$((found + 1))
        fi
    done
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' "$src" --include='*.h' --include='*.cpp' --include='*.hpp' | sort -t: -k1,1 -k2,2n)

if [ "$found" -gt 0 ]; then
    echo "layers: $found include(s) cross a forbidden boundary (the boundaries are at the top of scripts/check-layers.sh)"
    exit 1
fi
echo "layers: no include crosses a forbidden boundary"
