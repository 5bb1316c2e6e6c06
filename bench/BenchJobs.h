#pragma once

// The break jobs as the benches run them: the same functions skellmar-break calls, given what
// the program gives them for a message sent as a teleprinter sends it (--in ita2 --out ita2)
// under --model with the row's model, so that a bench's row measures the program's break,
// its final checks included.

#include "BreakJobs.h"
#include "LorenzNotation.h"
#include "PlainNotation.h"

namespace Bench {

// The models, the choice and the statistics skellmar-break --in ita2 --out ita2 --model
// AModel puts into a job: that model alone, not --model auto, and the statistics of text as a
// teleprinter sends it (the code table is read only for typed text, so none is needed).
template <class TJob> void AskAsTheProgram(TJob& AJob, TLorenzModel AModel) {
    AJob.Models = {AModel};
    AJob.Auto = false;
    AJob.Stats = PlainTextStats(TNotation::Ita2, TNotation::Ita2, nullptr);
}

} // namespace Bench
