#pragma once
// Private to platform/gui: scripted test input shared by the test support's
// units.

#include <functional>

class QMessageBox;

namespace guitest {

struct ShownBox;

// Queues a step run when the loop has run dry; a step answering false is
// tried again later (its target is not up yet).
void FeedDialogStep(std::function<bool()> step);
// Copies what a message box shows.
void ReadBox(QMessageBox* box, ShownBox* seen);

}  // namespace guitest
