/*
 * Implements the stop check by comparing the start button's caption with the idle caption.
 */
#include "collect/run_controls.h"

#include "collect/ui_texts.h"

namespace tavrinel::collect {

bool RunControls::stopRequested() { return startButtonCaption() == ui::StartCaption(); }

}  // namespace tavrinel::collect
