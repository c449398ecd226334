#pragma once

namespace testsupport {

// Gives this test process a home of its own under the temporary folder:
// HOME and the XDG folders point into it, so that neither the program's
// settings nor the toolkit's own files (the file dialog's state) reach the
// user's home. The folder is removed when the process exits. Call it first
// in main, before anything reads those variables.
void UseTemporaryHome();

}  // namespace testsupport
