// Where a run's time goes, for the benchmarks: in a build with RUVA_STAGE_TIMES defined (the
// bench preset), stage_done notes the moment each stage of the run ends, and the Linux platform
// prints the notes on standard error at the run's end when the environment has RUVA_STAGE_TIMES
// set. In every other build, the program as released among them, a note is nothing at all.
#pragma once

namespace platform {

#if defined(RUVA_STAGE_TIMES)
// name: a literal, the stage that ends here. Notes past the first 64 are not kept.
void stage_done(const char* name);
// One line a note, "name<TAB>monotonic nanoseconds", when RUVA_STAGE_TIMES is set.
void print_stage_times();
#else
inline void stage_done(const char*) {}
inline void print_stage_times() {}
#endif

}  // namespace platform
