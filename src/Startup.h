#pragma once

class QApp;

namespace tam {

extern const char* const ApplicationVersion; // "2.1.3"

// Everything before the application object exists: the robust predicates,
// the message handler, the two built-in resource sets, the default surface
// format (24-bit depth, OpenGL 3.3 core, no vertical sync) and the shared-
// context and high-DPI attributes.
void prepareProcess();

// Registers the built-in resource sets: first the data set (fonts, icons,
// images, materials, environment, licence), then the GLSL shaders.
// Registering again has no effect.
void registerResources();

// Makes the built-in Inconsolata at 10 points the application font and sets
// the application version.
void setUpApplication();

// The whole run: prepare, build the application and the main window, show it
// maximised and run the event loop; returns the loop's exit code.
int runApplication(int argc, char** argv);

} // namespace tam
