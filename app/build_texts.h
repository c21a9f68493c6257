#pragma once
// The program's license and version as the build made them: the text of LICENSE at the
// root of the source tree, and the project's version.

namespace qf {

// The license, byte for byte as in LICENSE.
const char* LicenseText();
// The window's answer to --version: "quillforge 2.1.0" and a line break.
const char* VersionLine();

}  // namespace qf
